#pragma once

namespace kadmo {

// The hourglass while a database call runs. Nested calls show it once; without a
// widget application (tools, some tests) it does nothing.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_set = false;
};

} // namespace kadmo
