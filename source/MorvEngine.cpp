#include "MorvEngine.h"

#include <algorithm>
#include <math.h> // exp10f and sincosf, the single-precision GNU forms
#include <tuple>

namespace vx
{
namespace
{
// One-pole smoother coefficient for a time constant of t seconds.
float coef (float t, float fs) noexcept
{
    return std::exp (-1.0f / (t * fs));
}

float pole (float omega, float fs) noexcept
{
    return std::exp (-omega / fs);
}

float step (float omega, float fs) noexcept
{
    return 1.0f - std::exp (-omega / fs);
}

constexpr float twoPi = 6.2831855f;

// Samples per chunk: the chain runs a chunk at a time, stage by stage, and
// hands per-sample values from stage to stage in arrays of this length.
constexpr int chunkLength = 64;

// A copy of the values that a tuple of references refers to.
template <typename... T>
std::tuple<T...> copyOf (const std::tuple<T&...>& references)
{
    return references;
}

// Four floats or four generator states, side by side in one register.
using Lanes = float __attribute__ ((vector_size (16)));
using GeneratorLanes = uint32_t __attribute__ ((vector_size (16)));
using SignedLanes = int32_t __attribute__ ((vector_size (16)));

// Lane by lane: a where the mask is set (all ones), b where it is clear.
inline Lanes select (SignedLanes mask, Lanes a, Lanes b) noexcept
{
    const auto pick =
        (reinterpret_cast<SignedLanes> (a) & mask) | (reinterpret_cast<SignedLanes> (b) & ~mask);
    return reinterpret_cast<Lanes> (pick);
}

// MorvEngine::lcgNext on four generators at once: the same integer steps and the
// same single rounding of each lane.
inline Lanes lcgNextLanes (GeneratorLanes& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    const auto offset = reinterpret_cast<SignedLanes> (state ^ 0x80000000u);
    return __builtin_convertvector(offset, Lanes) * 0x1p-31f;
}

inline float wrapPhase (float phase) noexcept
{
    return phase >= 1.0f ? phase - 1.0f : phase;
}

inline void resizeAndClear (std::vector<float>& line, int size)
{
    line.assign (static_cast<size_t> (size), 0.0f);
}

inline void clearLine (std::vector<float>& line) noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
}

// Transposed direct form II, lane by lane; s1 and s2 hold each lane's state.
inline Lanes biquad (const BiquadCoefs& k, Lanes& s1, Lanes& s2, Lanes x) noexcept
{
    const Lanes y = k.b0 * x + s1;
    s1 = (k.b1 * x - k.a1 * y) + s2;
    s2 = k.b2 * x - k.a2 * y;
    return y;
}

// x * 0 is 0 for every finite x and NaN otherwise.
inline bool allFinite (float a, float b, float c, float d, float e) noexcept
{
    return (a * 0.0f + b * 0.0f + c * 0.0f + d * 0.0f + e * 0.0f) == 0.0f;
}
} // namespace

void MorvEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    powerEpsilon = 1e-18f;
    const float fs = static_cast<float> (sampleRate);

    envRelease = coef (0.03f, fs);

    emphasisPole = pole (12566.371f, fs);
    hissPole = pole (6283.1855f, fs);

    rateWobble = 0.5f;
    wowNoiseK = step (0.9424779f, fs);
    flutterNoiseK = step (2.5132742f, fs);
    flutterNoiseGain = 5.0f;

    driftNoiseK[0] = step (0.50265485f, fs);
    driftNoiseK[1] = step (1.8849558f, fs);
    driftNoiseK[2] = step (6.9115043f, fs);
    driftNoiseK[3] = step (16.33628f, fs);
    driftWeight[0] = 1.0f;
    driftWeight[1] = 0.55f;
    driftWeight[2] = 0.3f;
    driftWeight[3] = 0.16f;
    driftGain = 9.0f;
    wowNoiseGain = 6.0f;
    wowRate[0] = 1.2f;
    wowRate[1] = 1.9f;
    flutterRate = 10.0f;

    tapADelay[0] = 0.019f * fs;
    tapADelay[1] = 0.023f * fs;
    veilLfoIncrement = 0.25f / fs;
    tapAPole = pole (15707.964f, fs);
    tapASweep = 0.004f * fs;

    tapBDelay[0] = 0.045f * fs;
    tapBDelay[1] = 0.055f * fs;
    tapBDriftDepth = 0.004f * fs;
    tapBWowDepth = 0.0008f * fs;
    tapBPole = pole (9424.778f, fs);

    dropoutNoiseK = step (0.50265485f, fs);
    dropoutGainCoef = coef (0.05f, fs);
    dropoutNoiseGain = 20.0f;
    dropoutThreshold = 0.5f;

    resonatorRadius = 0.94f;
    resonatorOmega = 17592.92f / fs;
    resonatorA1 = 2.0f * resonatorRadius * std::cos (resonatorOmega);
    resonatorA2 = resonatorRadius * resonatorRadius;

    gateThreshold = 0.0003f;
    gateAttack = coef (0.005f, fs);
    gateRelease = coef (0.3f, fs);
    paramSmoothCoef = coef (0.01f, fs);
    envAttack = coef (0.001f, fs);
    powerSmoothCoef = coef (0.05f, fs);

    clipThreshold = 0.85f;
    clipKnee = 1.0f - clipThreshold;

    warpSize = static_cast<int> (std::ceil (sampleRate * 0.018)) + 8;
    veilASize = static_cast<int> (std::ceil (sampleRate * 0.03)) + 8;
    veilBSize = static_cast<int> (std::ceil (sampleRate * 0.07)) + 8;

    for (int c = 0; c < 2; ++c)
    {
        resizeAndClear (warpLine[c], warpSize);
        resizeAndClear (veilLineA[c], veilASize);
        resizeAndClear (veilLineB[c], veilBSize);
    }

    warpBaseDelay = 0.008f * fs;
    dryDelaySamples = static_cast<int> (std::floor (warpBaseDelay));
    mixCoef = coef (0.015f, fs);
    drySize = dryDelaySamples + 8;
    resizeAndClear (dryDelayLine[0], drySize);
    resizeAndClear (dryDelayLine[1], drySize);

    mix = bypassed ? 0.0f : 1.0f;

    for (auto* needle : {&needleL, &needleR})
    {
        needle->dt = static_cast<float> (1.0 / sampleRate);
        needle->stiffness = 278.89f;
        needle->damping = 26.72f;
        needle->position.store (0.0f, std::memory_order_relaxed);
        needle->velocity = 0.0f;
    }

    seedGenerators();
    reset();
}

void MorvEngine::seedGenerators() noexcept
{
    hissRng[0] = 22221;
    hissRng[1] = 90907;
    driftRng[0] = 51413;
    driftRng[1] = 13007;
    driftRng[2] = 64553;
    driftRng[3] = 28411;
    wowRng[0] = 77137;
    wowRng[1] = 40961;
    flutterRng = 19249;
    dropoutRng = 60013;
    crackleRng[0] = 33871;
    crackleRng[1] = 58067;
}

void MorvEngine::reset() noexcept
{
    levelEnvelope = 0.0f;
    gateLevel = 0.0f;
    inputPower = 0.0f;
    outputPower = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    wowNoise[0] = wowNoise[1] = 0.0f;
    flutterPhase = 0.0f;
    flutterNoise = 0.0f;
    std::fill (std::begin (driftNoise), std::end (driftNoise), 0.0f);
    veilLfoPhase = 0.0f;
    dropoutNoise = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        clearLine (warpLine[c]);
        clearLine (veilLineA[c]);
        clearLine (veilLineB[c]);
        clearLine (dryDelayLine[c]);

        emphasisState[c] = 0.0f;
        adaaPrev[c] = 0.0f;
        hissState[c] = 0.0f;
        resonatorY1[c] = 0.0f;
        resonatorY2[c] = 0.0f;
        highpassState[c] = 0.0f;
        shelfState[0][c] = shelfState[1][c] = 0.0f;
        lowpassState[0][c] = lowpassState[1][c] = 0.0f;
        tapAState[c] = 0.0f;
        tapBState[c] = 0.0f;
    }

    warpIndex = 0;
    veilAIndex = 0;
    veilBIndex = 0;
    dryIndex = 0;

    for (auto* needle : {&needleL, &needleR})
    {
        needle->position.store (0.0f, std::memory_order_relaxed);
        needle->velocity = 0.0f;
    }

    dropoutGain = 1.0f;
    mix = bypassed ? 0.0f : 1.0f;
}

void MorvEngine::updateParams() noexcept
{
    const float fs = static_cast<float> (sampleRate);
    const float g = grit * 0.01f;
    const float c = color * 0.01f;
    const float t = (c - 0.5f) * 2.0f;
    const float v = veil * 0.01f;

    inputGain = ::exp10f (inputDb / 20.0f);

    driveTarget = g * 4.0f + 1.0f;
    biasTarget = g * 0.35f;
    emphasisTarget = g * 0.5f;

    const float highpassCorner = std::exp ((0.5f - c) * 2.0f * 0.91629076f + 4.3820267f);
    highpassPole = std::exp (highpassCorner * (-6.2831855f) / fs);

    {
        const float corner = std::min (0.45f * fs, std::exp (0.6931472f * t + 8.987197f));
        const float w = corner * 6.2831855f / fs;
        float sinW = 0.0f, cosW = 0.0f;
        ::sincosf (w, &sinW, &cosW);
        const float alpha = sinW / 1.414f;
        const float a0 = 1.0f + alpha;
        lowpassCoefs.b0 = 0.5f * (1.0f - cosW) / a0;
        lowpassCoefs.b1 = (1.0f - cosW) / a0;
        lowpassCoefs.b2 = 0.5f * (1.0f - cosW) / a0;
        lowpassCoefs.a1 = -2.0f * cosW / a0;
        lowpassCoefs.a2 = (1.0f - alpha) / a0;
    }

    const float shelfGainDb = 8.0f * std::max (t, 0.0f);
    if (shelfGainDb <= 1e-4f)
    {
        shelfCoefs = BiquadCoefs{};
    }
    else
    {
        const float A = ::exp10f (shelfGainDb / 40.0f);
        const float w = 31415.928f / fs;
        float sinW = 0.0f, cosW = 0.0f;
        ::sincosf (w, &sinW, &cosW);
        const float alpha = sinW / 1.414f;
        const float r = 2.0f * std::sqrt (A);
        const float a0 = (A + 1.0f) - (A - 1.0f) * cosW + r * alpha;
        shelfCoefs.b0 = A * ((A + 1.0f) + (A - 1.0f) * cosW + r * alpha) / a0;
        shelfCoefs.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cosW) / a0;
        shelfCoefs.b2 = A * ((A + 1.0f) + (A - 1.0f) * cosW - r * alpha) / a0;
        shelfCoefs.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cosW) / a0;
        shelfCoefs.a2 = ((A + 1.0f) - (A - 1.0f) * cosW - r * alpha) / a0;
    }

    const float p = std::pow (warp * 0.01f, 1.3f);
    wowDepth = p * 0.0016f * fs;
    flutterDepth = p * 0.0002f * fs;
    driftDepth = p * 0.0044f * fs;

    if (dust > 0.5f)
    {
        const float d = dust * 0.01f;
        hissLevel = d * d * 0.045f;
        crackleLevel = d * d * 0.045f;
        crackleThreshold = d * (-0.0006f) + 1.0f;
    }
    else
    {
        hissLevel = 0.0f;
        crackleLevel = 0.0f;
    }

    veilAmount = v;
    tapAWeight = 0.6f * v;
    tapBWeight = 0.5f * v;
    dropoutDepth = 0.6f * v;
    veilDryWeight = 1.0f - 0.35f * v;

    outputGain = ::exp10f (outputDb / 20.0f);
}

// The per-sample values that one stage of a chunk hands to the next.
struct MorvEngine::Chunk
{
    // From the audio-independent stage: the smoothed grit settings with the
    // bias offset, the warp delay, the veil's modulation and the dust noise.
    float drive[chunkLength];
    float emphasis[chunkLength];
    float bias[chunkLength];
    float biasOffset[chunkLength];
    float warpDelay[chunkLength];
    float veilSine[chunkLength];
    float veilOffset[chunkLength];
    float dropoutGain[chunkLength];
    float dust[2][chunkLength];

    // From the input stage: the delayed dry samples, the gained input, the
    // level envelope and the shaper's input; then the shaper's output.
    float dry[2][chunkLength];
    float x[2][chunkLength];
    float envelope[chunkLength];
    float u[2][chunkLength];
    float y[2][chunkLength];

    // The smoothed powers of the gain match.
    float powerIn[chunkLength];
    float powerOut[chunkLength];

    // The processed signal, stage by stage: the warp outputs with the dust,
    // then the colour outputs, then the veil outputs.
    float wet[2][chunkLength];
};

void MorvEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParams();

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0 || drySize <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels == 2 ? buffer.getWritePointer (1) : nullptr;
    for (int start = 0; start < numSamples;)
        start += processChunk (left + start, right != nullptr ? right + start : nullptr,
                               std::min (chunkLength, numSamples - start));
}

// The chain over up to chunkLength samples, stage by stage: each stage runs
// over the whole chunk before the next and needs only what the stages before
// it computed, so every value comes out exactly as sample by sample. Short
// loops that keep their state in local variables let the processor overlap
// independent samples. Returns how many samples it processed: fewer than
// asked when the running state went out of range and the chain started afresh.
int MorvEngine::processChunk (float* left, float* right, int count) noexcept
{
    const auto planned = copyOf (plannedState());

    Chunk chunk;
    planChunk (chunk, count);
    readInputs (chunk, left, right, count);
    shapeChunk (chunk, count);
    warpChunk (chunk, count);
    colorChunk (chunk, count);
    veilChunk (chunk, count);
    const int broken = finishChunk (chunk, left, right, count);
    if (broken == count)
        return count;

    // The chain starts afresh after the broken sample, from the state that
    // sample left: the generators and smoothers that reset leaves alone go
    // back to where they were after it.
    plannedState() = planned;
    planChunk (chunk, broken + 1);
    reset();
    return broken + 1;
}

// Everything that does not depend on the audio: the smoothed grit settings
// (step 5), the modulators and the warp delay (steps 8 and 10), the veil's LFO
// and dropout (step 13) and the hiss and crackles before their gate (step 11).
void MorvEngine::planChunk (Chunk& chunk, int count) noexcept
{
    const float fs = static_cast<float> (sampleRate);

    // 5, 8 and 13. The smoothed grit settings, the modulators (wow, flutter,
    // drift) and the veil's LFO and dropout, in passes over the chunk: the
    // smoothed settings and noises, their clamped tanh, the phases, the sines.
    // In each pass the recursions run side by side and the library calls of
    // successive samples overlap.
    const bool veilOn = veilAmount > 0.0f;
    float wow[2][chunkLength], flutter[chunkLength], drift[chunkLength], dropout[chunkLength];
    {
        // Four lanes at a time: {drive, bias, emphasis}, {wow 0, wow 1, flutter,
        // dropout} and the four drift lanes, each lane exactly the scalar
        // recursion. The dropout lane runs whether or not the veil does, but
        // keeps its state only when it does.
        Lanes settings{driveSmoothed, biasSmoothed, emphasisSmoothed, 0.0f};
        const Lanes settingsTo{driveTarget, biasTarget, emphasisTarget, 0.0f};
        const float settingsK = paramSmoothCoef;
        GeneratorLanes modRng{wowRng[0], wowRng[1], flutterRng, dropoutRng};
        Lanes modNoise{wowNoise[0], wowNoise[1], flutterNoise, dropoutNoise};
        const Lanes modK{wowNoiseK, wowNoiseK, flutterNoiseK, dropoutNoiseK};
        GeneratorLanes driftGenerators{driftRng[0], driftRng[1], driftRng[2], driftRng[3]};
        Lanes driftN{driftNoise[0], driftNoise[1], driftNoise[2], driftNoise[3]};
        const Lanes driftK{driftNoiseK[0], driftNoiseK[1], driftNoiseK[2], driftNoiseK[3]};
        const Lanes weights{driftWeight[0], driftWeight[1], driftWeight[2], driftWeight[3]};
        const float gain = driftGain;
        for (int i = 0; i < count; ++i)
        {
            settings = (settings - settingsTo) * settingsK + settingsTo;
            chunk.drive[i] = settings[0];
            chunk.bias[i] = settings[1];
            chunk.emphasis[i] = settings[2];
            modNoise = (lcgNextLanes (modRng) - modNoise) * modK + modNoise;
            wow[0][i] = modNoise[0];
            wow[1][i] = modNoise[1];
            flutter[i] = modNoise[2];
            dropout[i] = modNoise[3];
            driftN = (lcgNextLanes (driftGenerators) - driftN) * driftK + driftN;
            const Lanes weighted = weights * driftN;
            drift[i] = (((weighted[0] + weighted[1]) + weighted[2]) + weighted[3]) * gain;
        }
        driveSmoothed = settings[0];
        biasSmoothed = settings[1];
        emphasisSmoothed = settings[2];
        wowRng[0] = modRng[0];
        wowRng[1] = modRng[1];
        flutterRng = modRng[2];
        wowNoise[0] = modNoise[0];
        wowNoise[1] = modNoise[1];
        flutterNoise = modNoise[2];
        if (veilOn)
        {
            dropoutRng = modRng[3];
            dropoutNoise = modNoise[3];
        }
        for (int j = 0; j < 4; ++j)
        {
            driftRng[j] = driftGenerators[j];
            driftNoise[j] = driftN[j];
        }
    }

    for (int i = 0; i < count; ++i)
        chunk.biasOffset[i] = biasTanh (chunk.bias[i]);

    {
        const float wowGain = wowNoiseGain, flutterGain = flutterNoiseGain,
                    dropoutGainFactor = dropoutNoiseGain;
        for (int i = 0; i < count; ++i)
        {
            wow[0][i] = clampedTanh (wow[0][i] * wowGain);
            wow[1][i] = clampedTanh (wow[1][i] * wowGain);
            flutter[i] = clampedTanh (flutter[i] * flutterGain);
            drift[i] = clampedTanh (drift[i]);
            if (veilOn)
                dropout[i] = clampedTanh (dropout[i] * dropoutGainFactor);
        }
    }

    // The phases, in cycles; each wow lane's phases replace its tanh values.
    float flutterPhases[chunkLength], veilPhases[chunkLength];
    {
        const float wobble = rateWobble, rate0 = wowRate[0], rate1 = wowRate[1], rate = flutterRate;
        const float increment = veilLfoIncrement;
        float phase0 = wowPhase[0], phase1 = wowPhase[1], phase = flutterPhase, veilPhase = veilLfoPhase;
        for (int i = 0; i < count; ++i)
        {
            wow[0][i] = phase0 = wrapPhase (phase0 + rate0 * (wow[0][i] * wobble + 1.0f) / fs);
            wow[1][i] = phase1 = wrapPhase (phase1 + rate1 * (wow[1][i] * wobble + 1.0f) / fs);
            flutterPhases[i] = phase = wrapPhase ((flutter[i] * 0.3f + 1.0f) * rate / fs + phase);
            if (veilOn)
                veilPhases[i] = veilPhase = wrapPhase (increment + veilPhase);
        }
        wowPhase[0] = phase0;
        wowPhase[1] = phase1;
        flutterPhase = phase;
        veilLfoPhase = veilPhase;
    }

    // 10 and 13. Warp delay, the long veil taps' sweep from the same wow and
    // drift, and the dropout gain. A delay outside the line (only possible from
    // parameter copies outside their ranges) is held inside it.
    {
        const float wowD = wowDepth, flutterD = flutterDepth, driftD = driftDepth, base = warpBaseDelay;
        const float maxDelay = static_cast<float> (warpSize - 1);
        const float sweepDrift = tapBDriftDepth, sweepWow = tapBWowDepth;
        const float threshold = dropoutThreshold, depthScale = dropoutDepth, gainCoef = dropoutGainCoef;
        float gain = veilOn ? dropoutGain : 1.0f;
        for (int i = 0; i < count; ++i)
        {
            const float w = 0.6f * std::sin (twoPi * wow[0][i]) + 0.4f * std::sin (twoPi * wow[1][i]);
            const float flutterScale = (flutter[i] * 0.5f + 0.5f) * 0.4f + 0.6f;
            const float flutterScaled = flutterScale * std::sin (twoPi * flutterPhases[i]);
            float delay = ((wowD * w + base) + flutterScaled * flutterD) + driftD * drift[i];
            if (!std::isfinite (delay))
                delay = base;
            else if (delay < 1.0f)
                delay = 1.0f;
            else if (delay > maxDelay)
                delay = maxDelay;
            chunk.warpDelay[i] = delay;
            if (veilOn)
            {
                chunk.veilOffset[i] = drift[i] * sweepDrift + w * sweepWow;
                chunk.veilSine[i] = std::sin (twoPi * veilPhases[i]);
                const float a = dropout[i];
                const float depth = a > threshold ? (a - threshold) / (1.0f - threshold) : 0.0f;
                const float target = 1.0f - depth * depthScale;
                gain = (gain - target) * gainCoef + target;
                chunk.dropoutGain[i] = gain;
            }
        }
        dropoutGain = gain;
    }

    // 11. Hiss and crackles of each channel, before the gate.
    if (hissLevel > 0.0f)
    {
        const float pole = hissPole, level = hissLevel, threshold = crackleThreshold, size = crackleLevel;
        const float a1 = resonatorA1, a2 = resonatorA2;
        for (int c = 0; c < 2; ++c)
        {
            uint32_t hissGenerator = hissRng[c], crackleGenerator = crackleRng[c];
            float state = hissState[c], y1 = resonatorY1[c], y2 = resonatorY2[c];
            for (int i = 0; i < count; ++i)
            {
                const float h = lcgNext (hissGenerator);
                state = state * pole + (1.0f - pole) * h;
                const float hiss = (h - state) * level;

                float impulse = 0.0f;
                const float q = lcgNext (crackleGenerator);
                if (std::fabs (q) > threshold)
                {
                    const float a = std::fabs (lcgNext (crackleGenerator));
                    const float crackle = (a * 0.8f) * a + 0.2f;
                    impulse = (q > 0.0f ? crackle : -crackle) * size;
                }

                const float z = (-a2) * y2 + (a1 * y1 + impulse);
                y2 = y1;
                y1 = z;
                chunk.dust[c][i] = z + hiss;
            }
            hissRng[c] = hissGenerator;
            crackleRng[c] = crackleGenerator;
            hissState[c] = state;
            resonatorY1[c] = y1;
            resonatorY2[c] = y2;
        }
    }
}

// Steps 1 to 4 and the shaper's input: the raw input into the dry delay line,
// the input gain, the level envelope and the emphasis.
void MorvEngine::readInputs (Chunk& chunk, const float* left, const float* right, int count) noexcept
{
    float* const dryL = dryDelayLine[0].data();
    float* const dryR = dryDelayLine[1].data();
    const int delay = dryDelaySamples, size = drySize;
    const float gain = inputGain, attack = envAttack, release = envRelease, pole = emphasisPole;
    int index = dryIndex;
    float envelope = levelEnvelope;
    float lowpass[2] = {emphasisState[0], emphasisState[1]};

    for (int i = 0; i < count; ++i)
    {
        // 1. Input; a sample that is not a finite number is read as silence.
        float x[2];
        x[0] = left[i];
        x[1] = right != nullptr ? right[i] : x[0];
        for (float& s : x)
            if (!std::isfinite (s))
                s = 0.0f;

        // 2. Dry delay line, raw input.
        dryL[index] = x[0];
        dryR[index] = x[1];
        int readIndex = index - delay;
        if (readIndex < 0)
            readIndex += size;
        chunk.dry[0][i] = dryL[readIndex];
        chunk.dry[1][i] = dryR[readIndex];
        if (++index >= size)
            index = 0;

        // 3. Input gain.
        x[0] = x[0] * gain;
        x[1] = x[1] * gain;

        // 4. Level envelope of the mid signal.
        const float m = std::fabs ((x[0] + x[1]) * 0.5f);
        const float k = m > envelope ? attack : release;
        envelope = (envelope - m) * k + m;
        chunk.envelope[i] = envelope;

        // 6. The shaper's input: emphasis, then drive.
        for (int c = 0; c < 2; ++c)
        {
            const float lp = lowpass[c] * pole + x[c] * (1.0f - pole);
            lowpass[c] = lp;
            chunk.x[c][i] = x[c];
            chunk.u[c][i] = ((x[c] - lp) * chunk.emphasis[i] + x[c]) * chunk.drive[i];
        }
    }

    dryIndex = index;
    levelEnvelope = envelope;
    emphasisState[0] = lowpass[0];
    emphasisState[1] = lowpass[1];
}

// Step 6, the grit shaper, a channel at a time: a channel's shaper depends
// only on its own inputs.
void MorvEngine::shapeChunk (Chunk& chunk, int count) noexcept
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
        {
            const float u = chunk.u[c][i];
            chunk.y[c][i] = adaaTanh (u, c, chunk.bias[i], chunk.biasOffset[i]);
            adaaPrev[c] = u;
        }
}

// Steps 7, 9 and 10: the power match and the warp delay line, then the gated
// dust of step 11.
void MorvEngine::warpChunk (Chunk& chunk, int count) noexcept
{
    float* const lineL = warpLine[0].data();
    float* const lineR = warpLine[1].data();
    const int size = warpSize;
    const float epsilon = powerEpsilon, k = powerSmoothCoef;
    float powerIn = inputPower, powerOut = outputPower;
    int index = warpIndex;

    for (int i = 0; i < count; ++i)
    {
        // 7. Smoothed powers of the shaper's input and output.
        const float xL = chunk.x[0][i], xR = chunk.x[1][i];
        const float yL = chunk.y[0][i], yR = chunk.y[1][i];
        const float in = epsilon + (xL * xL + xR * xR);
        const float out = epsilon + (yL * yL + yR * yR);
        powerIn = (powerIn - in) * k + in;
        powerOut = (powerOut - out) * k + out;
        chunk.powerIn[i] = powerIn;
        chunk.powerOut[i] = powerOut;

        // 9. Gain match.
        float match = std::sqrt (powerIn / powerOut);
        if (match < 0.25f)
            match = 0.25f;
        else if (match > 4.0f)
            match = 4.0f;

        // 10. Warp delay line; the write index advances after the sample (step 15).
        const float delay = chunk.warpDelay[i];
        lineL[index] = yL * match;
        lineR[index] = yR * match;
        chunk.wet[0][i] = readFractional (lineL, size, index, delay);
        chunk.wet[1][i] = readFractional (lineR, size, index, delay);
        if (++index >= size)
            index = 0;
    }

    inputPower = powerIn;
    outputPower = powerOut;
    warpIndex = index;

    // 11. Dust, through the gate that follows the level envelope.
    if (hissLevel > 0.0f)
    {
        const float threshold = gateThreshold, attack = gateAttack, release = gateRelease;
        float gate = gateLevel;
        for (int i = 0; i < count; ++i)
        {
            const float target = threshold < chunk.envelope[i] ? 1.0f : 0.0f;
            const float coefficient = target > gate ? attack : release;
            gate = (gate - target) * coefficient + target;
            chunk.wet[0][i] = chunk.wet[0][i] + gate * chunk.dust[0][i];
            chunk.wet[1][i] = chunk.wet[1][i] + gate * chunk.dust[1][i];
        }
        gateLevel = gate;
    }
}

// Step 12, colour: high-pass, high shelf and low-pass, both channels side by
// side in the first two lanes.
void MorvEngine::colorChunk (Chunk& chunk, int count) noexcept
{
    const float pole = highpassPole, poleRest = 1.0f - highpassPole;
    const BiquadCoefs shelf = shelfCoefs, lowpass = lowpassCoefs;
    Lanes highpass{highpassState[0], highpassState[1], 0.0f, 0.0f};
    Lanes shelf1{shelfState[0][0], shelfState[0][1], 0.0f, 0.0f};
    Lanes shelf2{shelfState[1][0], shelfState[1][1], 0.0f, 0.0f};
    Lanes lowpass1{lowpassState[0][0], lowpassState[0][1], 0.0f, 0.0f};
    Lanes lowpass2{lowpassState[1][0], lowpassState[1][1], 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
    {
        const Lanes w{chunk.wet[0][i], chunk.wet[1][i], 0.0f, 0.0f};
        highpass = pole * highpass + poleRest * w;
        const Lanes hp = w - highpass;
        const Lanes shelved = biquad (shelf, shelf1, shelf2, hp);
        const Lanes out = biquad (lowpass, lowpass1, lowpass2, shelved);
        chunk.wet[0][i] = out[0];
        chunk.wet[1][i] = out[1];
    }
    for (int c = 0; c < 2; ++c)
    {
        highpassState[c] = highpass[c];
        shelfState[0][c] = shelf1[c];
        shelfState[1][c] = shelf2[c];
        lowpassState[0][c] = lowpass1[c];
        lowpassState[1][c] = lowpass2[c];
    }
}

// Step 13, veil: the colour outputs go into both veil lines; while the veil
// runs, the modulated taps and the dropout gain shape the veil outputs.
void MorvEngine::veilChunk (Chunk& chunk, int count) noexcept
{
    float* const lineA[2] = {veilLineA[0].data(), veilLineA[1].data()};
    float* const lineB[2] = {veilLineB[0].data(), veilLineB[1].data()};
    const int sizeA = veilASize, sizeB = veilBSize;
    int indexA = veilAIndex, indexB = veilBIndex;

    if (veilAmount > 0.0f)
    {
        // The four taps {A left, A right, B left, B right} side by side: each
        // lane reads its line as readFractional does and runs its own low-pass.
        // Every tap reads before the sample is written, as one channel at a time
        // would (a tap never reads the slot being written).
        float* const lines[4] = {lineA[0], lineA[1], lineB[0], lineB[1]};
        const Lanes baseDelay{tapADelay[0], tapADelay[1], tapBDelay[0], tapBDelay[1]};
        const Lanes sizes{static_cast<float> (sizeA), static_cast<float> (sizeA), static_cast<float> (sizeB),
                          static_cast<float> (sizeB)};
        const SignedLanes sizeIndices{sizeA, sizeA, sizeB, sizeB};
        const Lanes pole{tapAPole, tapAPole, tapBPole, tapBPole};
        const Lanes poleRest = 1.0f - pole;
        const float sweep = tapASweep, dryWeight = veilDryWeight, weightA = tapAWeight, weightB = tapBWeight;
        Lanes state{tapAState[0], tapAState[1], tapBState[0], tapBState[1]};

        for (int i = 0; i < count; ++i)
        {
            // Delays: A left sweep x s + its base, A right its base - s x sweep,
            // B both their base + the offset (each sum as written, operands swapped).
            const float swept = sweep * chunk.veilSine[i];
            const float offset = chunk.veilOffset[i];
            const Lanes delay = baseDelay + Lanes{swept, -swept, offset, offset};

            const float atA = static_cast<float> (indexA), atB = static_cast<float> (indexB);
            Lanes r = Lanes{atA, atA, atB, atB} - delay;
            r = select (r < 0.0f, r + sizes, r);
            SignedLanes whole = __builtin_convertvector(r, SignedLanes);
            whole = whole + (__builtin_convertvector(whole, Lanes) >
                             r); // floor: one less where truncation rounded up
            const Lanes f = r - __builtin_convertvector(whole, Lanes);
            const SignedLanes j = whole - (sizeIndices & (whole >= sizeIndices));
            const SignedLanes k = (j + 1) - (sizeIndices & ((j + 1) >= sizeIndices));
            const Lanes below{lines[0][j[0]], lines[1][j[1]], lines[2][j[2]], lines[3][j[3]]};
            const Lanes above{lines[0][k[0]], lines[1][k[1]], lines[2][k[2]], lines[3][k[3]]};
            const Lanes tap = (1.0f - f) * below + f * above;
            state = pole * state + poleRest * tap;

            const float left = chunk.wet[0][i], right = chunk.wet[1][i];
            lines[0][indexA] = left;
            lines[1][indexA] = right;
            lines[2][indexB] = left;
            lines[3][indexB] = right;
            const float gain = chunk.dropoutGain[i];
            chunk.wet[0][i] = gain * ((left * dryWeight + weightA * state[0]) + weightB * state[2]);
            chunk.wet[1][i] = gain * ((right * dryWeight + weightA * state[1]) + weightB * state[3]);
            if (++indexA >= sizeA)
                indexA = 0;
            if (++indexB >= sizeB)
                indexB = 0;
        }

        tapAState[0] = state[0];
        tapAState[1] = state[1];
        tapBState[0] = state[2];
        tapBState[1] = state[3];
    }
    else
    {
        // The veil outputs are the colour outputs.
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                lineA[c][indexA] = chunk.wet[c][i];
                lineB[c][indexB] = chunk.wet[c][i];
            }
            if (++indexA >= sizeA)
                indexA = 0;
            if (++indexB >= sizeB)
                indexB = 0;
        }
    }

    veilAIndex = indexA;
    veilBIndex = indexB;
}

// Steps 14 and 16 to 18: output gain and soft clip, the power crossfade, the
// needles and the output samples. Returns the index of the first sample whose
// running state went out of range (its output is silence), or count.
int MorvEngine::finishChunk (const Chunk& chunk, float* left, float* right, int count) noexcept
{
    const float gain = outputGain, threshold = clipThreshold, knee = clipKnee;
    const float mixTarget = bypassed ? 0.0f : 1.0f;
    const float k = mixCoef;
    float fade = mix;
    float positionL = needleL.position.load (std::memory_order_relaxed), velocityL = needleL.velocity;
    float positionR = needleR.position.load (std::memory_order_relaxed), velocityR = needleR.velocity;
    int i = 0;

    for (; i < count; ++i)
    {
        // 14. Output gain and soft clip.
        float o[2];
        for (int c = 0; c < 2; ++c)
        {
            o[c] = chunk.wet[c][i] * gain;
            if (!(std::fabs (o[c]) <= threshold))
            {
                const float bent = knee * clampedTanh ((std::fabs (o[c]) - threshold) / knee) + threshold;
                o[c] = o[c] >= 0.0f ? bent : -bent;
            }
        }

        // 16. Power crossfade.
        fade = (fade - mixTarget) * k + mixTarget;

        // 17, 18. Needles and output samples.
        const float wetL = o[0] * fade;
        const float wetR = o[1] * fade;
        const float sampleL = wetL + chunk.dry[0][i] * (1.0f - fade);
        const float sampleR = wetR + chunk.dry[1][i] * (1.0f - fade);

        // A running state pushed out of range (by an absurdly large input) is
        // started afresh rather than left to silence every later sample.
        if (!allFinite (sampleL, sampleR, chunk.envelope[i], chunk.powerIn[i], chunk.powerOut[i]))
        {
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
            break;
        }

        needleL.step (std::fabs (wetL), positionL, velocityL);
        needleL.position.store (positionL, std::memory_order_relaxed);
        left[i] = sampleL;
        if (right != nullptr)
        {
            needleR.step (std::fabs (wetR), positionR, velocityR);
            needleR.position.store (positionR, std::memory_order_relaxed);
            right[i] = sampleR;
        }
    }

    mix = fade;
    needleL.velocity = velocityL;
    needleR.velocity = velocityR;
    return i;
}

} // namespace vx
