// The program's environment variables, as UTF-8 text on every system.
#pragma once

namespace zumplek {

// The value of `name`, or null when it is not set. On Windows it is read through the wide
// API, so a home folder such as C:\Users\Ádám comes out whole; the text stays valid until the
// same variable is read again.
const char* environment_variable(const char* name);

}  // namespace zumplek
