// The browser edition's settings: the page's settings block, read as a settings file is.
#pragma once

#include <string>

#include "app/settings/settings.hpp"
#include "app/settings/settings_words.hpp"

namespace zumplek {

// The settings of the page's block. Throws SettingsError naming zumplek.html and the line as
// the page file holds it.
Settings web_settings();

// Whose rows this copy of the page keeps and shows: the quit word's verifier (its plain word's
// bytes, or its hash) with its kind, since a plain word could read as a hash. Copies with
// other quit words have other owners, and neither show nor clear each other's rows.
std::string rows_owner(const WordCheck& quit);

}  // namespace zumplek
