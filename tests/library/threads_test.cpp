// Many threads converting at once give what one thread gives: 8 threads,
// 10^6 angles each, with refusals and both engines among them, so a
// refusal or an engine's state on one thread would show on another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dmsconv.h"

namespace {

constexpr size_t angles_per_thread = 1000000;
constexpr int thread_count = 8;

// Angles of every form the reading takes, a few in ten refused (a field
// that is no number, one beyond the range, four fields, an overflow of the
// formula, a letter beside a sign); the same list for every run.
std::vector<std::string> angle_texts() {
    static const char* const forms[] = {"%u %u %u", "%u\xC2\xB0%u'%u\"", "%u:%u:%u.%u", "-%u,%u,%u",
                                        "%u %u", "%u.%u", "%u %ux %u", "%uE39 %u %u",
                                        "%u %u %u %u", "3.4E38 %u9E36 %u", "&H%X %u %u", "  %u ; %u  ",
                                        "%u %u %u S", "N%u %u %u", "%ud%um%usW", "-%u %u %u S"};
    std::vector<std::string> texts;
    texts.reserve(angles_per_thread);
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state](uint32_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>((state >> 33) % bound);
    };
    char text[64];
    for (size_t i = 0; i < angles_per_thread; ++i) {
        const char* form = forms[next(sizeof forms / sizeof forms[0])];
        std::snprintf(text, sizeof text, form, next(400), next(60), next(60000), next(60));
        texts.emplace_back(text);
    }
    return texts;
}

struct Results {
    std::vector<uint32_t> bits;
    std::vector<int> statuses;
    bool operator==(const Results&) const = default;
};

// One by one, or in blocks through dmsconv_angles.
Results convert(const dmsconv_converter* converter, const std::vector<std::string>& texts, bool in_blocks) {
    Results r;
    r.bits.resize(texts.size());
    r.statuses.resize(texts.size());
    if (!in_blocks) {
        for (size_t i = 0; i < texts.size(); ++i) {
            float value = NAN;
            r.statuses[i] = dmsconv_angle(converter, texts[i].data(), texts[i].size(), &value);
            std::memcpy(&r.bits[i], &value, sizeof value);
        }
        return r;
    }
    constexpr size_t block = 4096;
    std::vector<const char*> pointers(block);
    std::vector<size_t> lengths(block);
    std::vector<float> values(block);
    for (size_t start = 0; start < texts.size(); start += block) {
        size_t count = std::min(block, texts.size() - start);
        for (size_t i = 0; i < count; ++i) {
            pointers[i] = texts[start + i].data();
            lengths[i] = texts[start + i].size();
        }
        dmsconv_angles(converter, pointers.data(), lengths.data(), count, values.data(), &r.statuses[start]);
        for (size_t i = 0; i < count; ++i) {
            // NaN where there is no value, as one by one leaves it.
            float value = r.statuses[start + i] == DMSCONV_OK ? values[i] : NAN;
            std::memcpy(&r.bits[start + i], &value, sizeof value);
        }
    }
    return r;
}

TEST(LibraryThreads, EightThreadsAtOnceGiveTheOneThreadResults) {
    const std::vector<std::string> texts = angle_texts();
    dmsconv_converter* software = dmsconv_converter_new(DMSCONV_ENGINE_SOFTWARE);
    dmsconv_converter* hardware = dmsconv_converter_new(DMSCONV_ENGINE_HARDWARE);  // NULL where not built
    ASSERT_NE(software, nullptr);
    const Results single = convert(software, texts, false);

    size_t refused = 0;
    for (int status : single.statuses) refused += status != DMSCONV_OK;
    ASSERT_GT(refused, texts.size() / 20);
    ASSERT_LT(refused, texts.size() / 2);

    // Threads share a converter, or use one of their own, or none (the
    // default engine); both engines run side by side.
    std::vector<Results> results(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            dmsconv_converter* own = nullptr;
            const dmsconv_converter* converter = t % 2 == 0 ? software : hardware;
            if (t == 3) converter = own = dmsconv_converter_new(DMSCONV_ENGINE_DEFAULT);
            if (t == 5) converter = nullptr;
            results[static_cast<size_t>(t)] = convert(converter, texts, t >= 4);
            dmsconv_converter_free(own);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < thread_count; ++t) {
        const Results& r = results[static_cast<size_t>(t)];
        size_t differing = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (r.bits[i] == single.bits[i] && r.statuses[i] == single.statuses[i]) continue;
            if (++differing <= 3)
                ADD_FAILURE() << "thread " << t << ", angle " << i << " \"" << texts[i] << "\": status "
                              << r.statuses[i] << " bits " << r.bits[i] << ", alone " << single.statuses[i] << " "
                              << single.bits[i];
        }
        EXPECT_EQ(differing, 0u) << "thread " << t;
    }
    dmsconv_converter_free(software);
    dmsconv_converter_free(hardware);
}

}  // namespace
