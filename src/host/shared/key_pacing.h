#pragma once
// Key bytes on their way to the keyboard controller. The program looks at the last byte once a
// frame, so a key pressed and released within one frame (a quick tap, a remote desktop, a tool
// that sends both at once) would show it only the release. The real host makes each make code
// the last byte the program sees for at least one frame: whatever comes after a make code within
// the frame waits for the next one, in order.
#include <cstdint>
#include <deque>

#include "host/shared/scan_codes.h"

class KeyPacer {
  public:
    using Deliver = void (*)(std::uint8_t byte);
    explicit KeyPacer(Deliver deliver) : deliver_(deliver) {}

    // One key's bytes (a make or break code, with its prefix): delivered now, or held behind a
    // make code delivered within this frame.
    void send(const ScanBytes& bytes);
    // A key of the main block (no 0xE0 prefix) pressed and released at once, as a click on a
    // song button sends its F key.
    void tap(std::uint8_t makeCode);
    // A frame has passed with the program looking at what was delivered: held bytes go, up to
    // and including the next make code.
    void framePassed();
    // Bytes still held.
    std::size_t heldKeys() const { return held_.size(); }

  private:
    void deliverNow(const ScanBytes& bytes);

    Deliver deliver_;
    std::deque<ScanBytes> held_;
    bool makeThisFrame_ = false;
};
