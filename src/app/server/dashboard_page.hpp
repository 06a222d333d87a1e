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

// The policy of the printable report: the report page as --html writes it, its own style and
// script named by their hashes, in a sandbox that has no part in the dashboard's session.
std::string report_policy();

// A pupil whose page has sent no progress for this long, and whose result has not come, is
// shown as gone quiet. The dashboard's script tells it from when it last heard of them.
inline constexpr int QUIET_AFTER_SECONDS = 90;

// What the dashboard's page shows above the pupils.
struct DashboardHead {
    std::string_view csrf_token;  // its actions' CSRF token (hex digits only)
    std::string_view address;     // where the pupils open the page
    std::string_view qr_svg;      // a QR code of the address, as an inline SVG element
};

std::string dashboard_page(const DashboardHead& head);
std::string_view dashboard_script();
// The report page's style with the dashboard's own after it (the page's body is of class
// "report", which the report's rules are written for).
std::string dashboard_style();
// Shown to a browser that has no session: how to get one.
std::string_view dashboard_locked_page();

}  // namespace zumplek
