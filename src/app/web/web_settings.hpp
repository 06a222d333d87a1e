// The browser edition's settings: the page's settings block, read as a settings file is.
#pragma once

#include "app/settings/settings.hpp"

namespace zumplek {

// The settings of the page's block. Throws SettingsError naming zumplek.html and the line as
// the page file holds it.
Settings web_settings();

}  // namespace zumplek
