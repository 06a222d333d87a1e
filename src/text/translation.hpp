// Texts for the teacher (help, errors, warnings, reports) in the language of the user's locale,
// through gettext; English is the source. The pupil's screens never go through here: their
// texts are the drill's own.
#pragma once

#include <libintl.h>

namespace zumplek {

inline constexpr const char* TEXT_DOMAIN = "zumplek";

// The teacher's text `english` in the user's language (itself when there is no translation).
inline const char* tr(const char* english) {
    return ::dgettext(TEXT_DOMAIN, english);
}

// The form for `count` of a text with a singular and a plural.
inline const char* tr_n(const char* singular, const char* plural, unsigned long count) {
    return ::dngettext(TEXT_DOMAIN, singular, plural, count);
}

}  // namespace zumplek
