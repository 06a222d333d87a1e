// What the browser edition's entry asks of the page beside the drill: the settings block, the
// browser's storage for the results, and the page's own messages.
#pragma once

#include <string>
#include <string_view>

namespace zumplek {

// The text of the page's settings block, as the teacher wrote it.
std::string page_settings();

// Shows `message` on the page in place of the drill (a mistake in the settings block).
void page_show_error(std::string_view message);

// Asks the page to go full screen at its first key or click (the browser allows it only then).
void page_full_screen_at_first_key();

// Shows that the drill has ended and how to start it again.
void page_show_ended();

// Ties the rows this page keeps and shows to `owner` (bytes that name its quit word), so that
// a copy of the page with another quit word neither shows nor clears them.
void page_keep_rows_of(std::string_view owner);

// Appends one results row (CSV, ending in CRLF) to the browser's storage for this page.
// Returns false when the browser would not keep it (storage full or switched off).
bool page_store_row(std::string_view row);

}  // namespace zumplek
