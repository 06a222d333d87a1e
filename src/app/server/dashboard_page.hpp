// The teacher's dashboard (/tanar), in Hungarian: its page, its script and the page shown to
// a browser without the dashboard's key. The page loads only its own script and style (the
// server sends it with a strict Content-Security-Policy); every name reaches the page as text.
#pragma once

#include <string>
#include <string_view>

namespace zumplek {

// The Content-Security-Policy of every dashboard answer.
inline constexpr std::string_view DASHBOARD_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// The dashboard's page, with its actions' CSRF token in it (hex digits only).
std::string dashboard_page(std::string_view csrf_token);
std::string_view dashboard_script();
std::string_view dashboard_style();
// Shown to a browser that has no session: how to get one.
std::string_view dashboard_locked_page();

}  // namespace zumplek
