#pragma once

#include <cstdint>
#include <vector>

namespace morvtest
{
// A second, deliberately plain implementation of the character chain: one
// statement per formula, single precision throughout, no shared code with
// vx::MorvEngine. The field names match the engine's so that the two can be
// compared field by field.
class StraightEngine
{
public:
    struct Biquad
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };

    struct Needle
    {
        float dt = 2.2675737e-05f;
        float stiffness = 0.0f;
        float damping = 0.0f;
        float position = 0.0f;
        float velocity = 0.0f;
    };

    void prepare (double newSampleRate);
    void reset();
    void updateParams();

    // Runs the chain in place over numSamples samples; right is null for one channel.
    void process (float* left, float* right, int numSamples);

    // Rate and parameter copies.
    double sampleRate = 44100.0;
    float powerEpsilon = 1e-18f;
    bool bypassed = false;
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    float grit = 50.0f;
    float warp = 35.0f;
    float dust = 0.0f;
    float color = 50.0f;
    float veil = 30.0f;

    // Block settings.
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float driveTarget = 1.0f;
    float biasTarget = 0.0f;
    float emphasisTarget = 0.0f;
    float highpassPole = 0.0f;
    Biquad lowpassCoefs;
    Biquad shelfCoefs;
    float wowDepth = 0.0f;
    float flutterDepth = 0.0f;
    float driftDepth = 0.0f;
    float hissLevel = 0.0f;
    float crackleLevel = 0.0f;
    float crackleThreshold = 1.0f;
    float veilAmount = 0.0f;
    float tapAWeight = 0.0f;
    float tapBWeight = 0.0f;
    float dropoutDepth = 0.0f;
    float veilDryWeight = 1.0f;

    // Smoothing, level envelope and dust gate.
    float driveSmoothed = 1.0f;
    float biasSmoothed = 0.0f;
    float emphasisSmoothed = 0.0f;
    float paramSmoothCoef = 0.0f;
    float envAttack = 0.0f;
    float envRelease = 0.0f;
    float levelEnvelope = 0.0f;
    float gateThreshold = 0.0003f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    float gateLevel = 0.0f;
    float emphasisPole = 0.0f;
    float hissPole = 0.0f;
    float powerSmoothCoef = 0.0f;
    float inputPower = 0.0f;
    float outputPower = 0.0f;

    // Warp modulators.
    float rateWobble = 0.5f;
    float wowNoiseK = 0.0f;
    float wowNoiseGain = 6.0f;
    float wowRate[2] = {1.2f, 1.9f};
    float flutterRate = 10.0f;
    float flutterNoiseK = 0.0f;
    float flutterNoiseGain = 5.0f;
    float driftNoiseK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float driftWeight[4] = {1.0f, 0.55f, 0.3f, 0.16f};
    float driftGain = 9.0f;
    float wowPhase[2] = {0.0f, 0.0f};
    float wowNoise[2] = {0.0f, 0.0f};
    float flutterPhase = 0.0f;
    float flutterNoise = 0.0f;
    float driftNoise[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Delays, veil taps and dropouts.
    float warpBaseDelay = 0.0f;
    int dryDelaySamples = 0;
    float tapADelay[2] = {0.0f, 0.0f};
    float tapASweep = 0.0f;
    float veilLfoIncrement = 0.0f;
    float tapAPole = 0.0f;
    float veilLfoPhase = 0.0f;
    float tapBDelay[2] = {0.0f, 0.0f};
    float tapBDriftDepth = 0.0f;
    float tapBWowDepth = 0.0f;
    float tapBPole = 0.0f;
    float dropoutNoiseK = 0.0f;
    float dropoutGainCoef = 0.0f;
    float dropoutNoiseGain = 20.0f;
    float dropoutThreshold = 0.5f;
    float dropoutNoise = 0.0f;
    float dropoutGain = 1.0f;

    // Crackle resonator and output clip.
    float resonatorRadius = 0.94f;
    float resonatorOmega = 0.0f;
    float resonatorA1 = 0.0f;
    float resonatorA2 = 0.0f;
    float clipThreshold = 0.85f;
    float clipKnee = 0.15f;

    // Delay lines, indices and crossfade.
    int warpSize = 0;
    int veilASize = 0;
    int veilBSize = 0;
    std::vector<float> warpLine[2];
    std::vector<float> veilLineA[2];
    std::vector<float> veilLineB[2];
    int warpIndex = 0;
    int veilAIndex = 0;
    int veilBIndex = 0;
    float mixCoef = 0.0f;
    float mix = 1.0f;
    int drySize = 0;
    int dryIndex = 0;
    std::vector<float> dryDelayLine[2];

    // Filter states; the biquad states are [s1 or s2][channel].
    float emphasisState[2] = {0.0f, 0.0f};
    float adaaPrev[2] = {0.0f, 0.0f};
    float hissState[2] = {0.0f, 0.0f};
    float resonatorY1[2] = {0.0f, 0.0f};
    float resonatorY2[2] = {0.0f, 0.0f};
    float highpassState[2] = {0.0f, 0.0f};
    float shelfState[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float lowpassState[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float tapAState[2] = {0.0f, 0.0f};
    float tapBState[2] = {0.0f, 0.0f};

    // Noise generators.
    uint32_t hissRng[2] = {0, 0};
    uint32_t driftRng[4] = {0, 0, 0, 0};
    uint32_t wowRng[2] = {0, 0};
    uint32_t flutterRng = 0;
    uint32_t dropoutRng = 0;
    uint32_t crackleRng[2] = {0, 0};

    Needle needleL;
    Needle needleR;

private:
    // Runs one sample through the chain; returns false when a running state
    // went non-finite (the caller then resets and writes silence).
    bool processSample (float inL, float inR, bool stereo, float& outL, float& outR);
};
} // namespace morvtest
