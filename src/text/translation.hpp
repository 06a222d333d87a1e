// Texts for the teacher (help, errors, warnings, reports) in the language of the user's locale,
// through gettext; English is the source. The pupil's screens never go through here: their
// texts are the drill's own.
#pragma once

#include <libintl.h>

#include <initializer_list>
#include <string>

#include "text/filled_text.hpp"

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

// The teacher's text with named places, filled in after translating: the translation of
// "{file}: cannot be read: {cause}" may put {cause} first.
inline std::string tr_fill(const char* english, std::initializer_list<Field> fields) {
    return fill(tr(english), fields);
}

// The form for `count` of a text with named places, filled in after translating.
inline std::string tr_n_fill(const char* singular, const char* plural, unsigned long count,
                             std::initializer_list<Field> fields) {
    return fill(tr_n(singular, plural, count), fields);
}

}  // namespace zumplek
