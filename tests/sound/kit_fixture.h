#pragma once
// Puts the kit, the fake host and the configuration back to their start between tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/sound.h"

class KitTest : public ::testing::Test {
  protected:
    void SetUp() override { resetKit(); }
    void TearDown() override {
        resetKit();
        removeTemps();
    }

    static void resetKit() {
        soundStopFrameTimer();
        soundClose();
        fakeHostReset();
        soundSetDefaults();
        takeTraceEvents();
    }

    // A file of these bytes in the temporary directory, named for this process; removed after
    // the test.
    std::string writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::string tempPath(const std::string& name);

  private:
    void removeTemps();
    std::vector<std::string> temps_;
};
