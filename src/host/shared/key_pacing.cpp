/*
 * Sends key codes on at once while no make code has gone out in the current frame, and otherwise
 * queues them. The host must call framePassed each frame, as nothing else empties the queue.
 */
#include "host/shared/key_pacing.h"

namespace {

// A make code's last byte has bit 7 clear; a break code's has it set.
bool isMake(const ScanBytes& bytes) {
    return bytes.count > 0 && (bytes.bytes[bytes.count - 1] & 0x80) == 0;
}

} // namespace

void KeyPacer::send(const ScanBytes& bytes) {
    if (bytes.count == 0) {
        return;
    }
    if (makeThisFrame_ || !held_.empty()) {
        held_.push_back(bytes);
        return;
    }
    deliverNow(bytes);
}

void KeyPacer::tap(std::uint8_t makeCode) {
    send(ScanBytes{{makeCode}, 1});
    send(ScanBytes{{static_cast<std::uint8_t>(makeCode | kScanBreakBit)}, 1});
}

void KeyPacer::framePassed() {
    makeThisFrame_ = false;
    // With release A, press B and release B held, the first two go now and release B waits.
    while (!held_.empty() && !makeThisFrame_) {
        const ScanBytes bytes = held_.front();
        held_.pop_front();
        deliverNow(bytes);
    }
}

void KeyPacer::deliverNow(const ScanBytes& bytes) {
    for (std::size_t i = 0; i < bytes.count; ++i) {
        deliver_(bytes.bytes[i]);
    }
    makeThisFrame_ = isMake(bytes);
}
