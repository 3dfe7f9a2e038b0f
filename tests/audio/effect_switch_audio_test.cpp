// SPDX-License-Identifier: GPL-3.0-or-later
// Effects that leave the flow while neutral come back into it without a click: measured on what the
// engine renders across a switch.
#include "audio/audio_engine.h"
#include "audio/audio_sink_chain.h"
#include "audio_test_helpers.h"
#include "rendered_audio.h"
#include "support/fresh_state.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace std::chrono_literals;
using audio_test::finish;
using audio_test::Tones;
using test_util::spinUntil;

namespace {

constexpr double kHz = 441.0;
constexpr double kAmplitude = 0.4;

double tone(qint64 frame) {
    return kAmplitude * std::sin(2 * std::numbers::pi * kHz * double(frame) / rendered_audio::kRate);
}

/// Largest step between two neighbouring samples in [from, to).
double largestStep(const std::vector<float>& s, size_t from, size_t to) {
    double m = 0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, s.size()); ++i)
        m = std::max(m, double(std::abs(s[i] - s[i - 1])));
    return m;
}

/// Frequency from upward zero crossings in [from, to).
double frequencyIn(const std::vector<float>& s, size_t from, size_t to) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < std::min(to, s.size()); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(rendered_audio::kRate) / double(last - first) : 0.0;
}

/// Longest run of near-silent samples in [from, to).
int longestQuietRun(const std::vector<float>& s, size_t from, size_t to) {
    int run = 0, longest = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) {
        run = std::abs(s[i]) < 2e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

class EffectSwitchAudio : public ::testing::Test {
protected:
    void SetUp() override { test_util::freshState(); }
};

} // namespace

// A sine played in real time while the pitch goes from 1.0 to 1.5 and back: no sample jumps further
// than the two tones themselves move, nothing falls silent, the tone is a fifth higher between the
// switches and its own again after them. At 1.0 the shifter is out of the flow: the samples are the
// source's own.
TEST_F(EffectSwitchAudio, aPitchChangeCrossfadesInAndOutWithoutAJump) {
    const QString source = rendered_audio::writeWav(Tones::instance().path(QStringLiteral("switch.wav")),
                                                    qint64(2.6 * rendered_audio::kRate), tone);
    AudioEngine engine;
    rendered_audio::Capture capture(engine.element("sink"));
    ASSERT_TRUE(finish(engine.load(QUrl::fromLocalFile(source))).error.isEmpty());
    engine.play();
    size_t onAt = 0, offAt = 0;
    ASSERT_TRUE(spinUntil([&] { return engine.position() >= 700ms; }, 20s));
    onAt = capture.samples().size();
    engine.setPitch(1.5);
    ASSERT_TRUE(spinUntil([&] { return engine.position() >= 1500ms; }, 20s));
    offAt = capture.samples().size();
    engine.setPitch(1.0);
    ASSERT_TRUE(spinUntil([&] { return capture.ended(); }, 20s));
    const std::vector<float> s = capture.samples();
    ASSERT_GT(s.size(), size_t(2.5 * rendered_audio::kRate));
    ASSERT_GT(offAt, onAt + size_t(0.5 * rendered_audio::kRate));

    // Before the first switch: the source, sample for sample.
    EXPECT_EQ(rendered_audio::firstMismatch(s, tone, qint64(onAt), 1.01 / 32768), -1); // 16-bit source
    // A hard switch between the plain and the shifted tone would jump by up to twice the amplitude.
    const double natural = kAmplitude * 2 * std::numbers::pi * kHz * 1.5 / rendered_audio::kRate;
    EXPECT_LT(largestStep(s, 0, s.size()), 2.5 * natural);
    EXPECT_LT(longestQuietRun(s, 0, s.size() - 64), 16);
    // The effect holds between the switches (after the backlog and the fade) and is gone after them.
    const size_t settle = size_t(0.3 * rendered_audio::kRate);
    EXPECT_NEAR(frequencyIn(s, onAt + settle, offAt), kHz * 1.5, 8.0);
    EXPECT_NEAR(frequencyIn(s, offAt + settle, s.size()), kHz, 4.0);
    EXPECT_NEAR(frequencyIn(s, 0, onAt), kHz, 1.0);
}
