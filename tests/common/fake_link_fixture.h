// The link on an in-memory controller line (tests/common/fake_port.h)
// instead of the simulator's pseudo-terminal: the windows loaded as for
// LinkTest, COM5 open on the fake. Faults are injected by the number of the
// read, write or reply they hit, and nothing waits out a time-out.
#pragma once

#include "tests/common/fake_port.h"
#include "tests/common/sim_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace linktest {

// A controller as the simulator with --tau 0 --noise 0 answers: set value
// 25.0 C until a setpoint is written, process value 23.4, type 6200-A1.
std::function<std::string(std::string_view)> Controller();

class FakeLinkTest : public ::testing::Test {
protected:
    static constexpr int kPort = 5;
    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<serialtest::FakePort> line = std::make_shared<serialtest::FakePort>();
};

}  // namespace linktest
