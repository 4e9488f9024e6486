// The arithmetic engines as a test parameter: the instances of a test are
// those of the engines this build has, so a build without the x87 one has
// none to skip; each instance is named after its engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arithmetic/arithmetic.h"

namespace test_engines {

// Every engine of this build, and the x87 one alone (empty without it).
inline const std::vector<EngineKind> built = {
#if DMSCONV_X87_HARDWARE
    EngineKind::Hardware,
#endif
    EngineKind::Software,
};
inline const std::vector<EngineKind> x87 = {
#if DMSCONV_X87_HARDWARE
    EngineKind::Hardware,
#endif
};

inline std::string name(const testing::TestParamInfo<EngineKind>& info) {
    return info.param == EngineKind::Hardware ? "Hardware" : "Software";
}

}  // namespace test_engines
