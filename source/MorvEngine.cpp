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

// Transposed direct form II; state[0] is s1 and state[1] is s2 of one channel.
inline float biquad (const BiquadCoefs& k, float& s1, float& s2, float x) noexcept
{
    const float y = k.b0 * x + s1;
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
    // bias offset, the warp delay and the veil's modulation.
    float drive[chunkLength];
    float emphasis[chunkLength];
    float bias[chunkLength];
    float biasOffset[chunkLength];
    float warpDelay[chunkLength];
    float veilSine[chunkLength];
    float veilOffset[chunkLength];
    float dropoutGain[chunkLength];

    // From the input stage: the delayed dry samples, the gained input, the
    // level envelope and the shaper's input; then the shaper's output.
    float dry[2][chunkLength];
    float x[2][chunkLength];
    float envelope[chunkLength];
    float u[2][chunkLength];
    float y[2][chunkLength];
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
// loops keep fewer values alive across the library calls and let the
// processor overlap independent samples. Returns how many samples it
// processed: fewer than asked when the running state went out of range and
// the chain started afresh.
int MorvEngine::processChunk (float* left, float* right, int count) noexcept
{
    const auto planned = copyOf (plannedState());

    Chunk chunk;
    planChunk (chunk, count);
    readInputs (chunk, left, right, count);
    shapeChunk (chunk, count);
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

// Steps 5, 8, 10 (the delay) and 13 (the veil's LFO and dropout): everything
// that does not depend on the audio.
void MorvEngine::planChunk (Chunk& chunk, int count) noexcept
{
    const float fs = static_cast<float> (sampleRate);
    const float maxWarpDelay = static_cast<float> (warpSize - 1);
    const bool veilOn = veilAmount > 0.0f;

    for (int i = 0; i < count; ++i)
    {
        // 5. Smoothed grit settings and the bias offset.
        driveSmoothed = (driveSmoothed - driveTarget) * paramSmoothCoef + driveTarget;
        biasSmoothed = (biasSmoothed - biasTarget) * paramSmoothCoef + biasTarget;
        emphasisSmoothed = (emphasisSmoothed - emphasisTarget) * paramSmoothCoef + emphasisTarget;
        chunk.drive[i] = driveSmoothed;
        chunk.bias[i] = biasSmoothed;
        chunk.emphasis[i] = emphasisSmoothed;
        chunk.biasOffset[i] = biasTanh (biasSmoothed);

        // 8. Modulators: wow, flutter, drift.
        for (int j = 0; j < 2; ++j)
        {
            const float noise = lcgNext (wowRng[j]);
            wowNoise[j] = (noise - wowNoise[j]) * wowNoiseK + wowNoise[j];
            const float a = clampedTanh (wowNoise[j] * wowNoiseGain);
            wowPhase[j] = wrapPhase (wowPhase[j] + wowRate[j] * (a * rateWobble + 1.0f) / fs);
        }
        const float wow = 0.6f * std::sin (twoPi * wowPhase[0]) + 0.4f * std::sin (twoPi * wowPhase[1]);

        float flutter, flutterScale;
        {
            const float noise = lcgNext (flutterRng);
            flutterNoise = (noise - flutterNoise) * flutterNoiseK + flutterNoise;
            const float a = clampedTanh (flutterNoise * flutterNoiseGain);
            flutterPhase = wrapPhase ((a * 0.3f + 1.0f) * flutterRate / fs + flutterPhase);
            flutter = std::sin (twoPi * flutterPhase);
            flutterScale = (a * 0.5f + 0.5f) * 0.4f + 0.6f;
        }

        for (int k = 0; k < 4; ++k)
        {
            const float noise = lcgNext (driftRng[k]);
            driftNoise[k] = (noise - driftNoise[k]) * driftNoiseK[k] + driftNoise[k];
        }
        const float drift = clampedTanh ((((driftWeight[0] * driftNoise[0] + driftWeight[1] * driftNoise[1]) +
                                           driftWeight[2] * driftNoise[2]) +
                                          driftWeight[3] * driftNoise[3]) *
                                         driftGain);

        // 10. Warp delay. A delay outside the line (only possible from parameter
        // copies outside their ranges) is held inside it.
        float delay =
            ((wowDepth * wow + warpBaseDelay) + (flutterScale * flutter) * flutterDepth) + driftDepth * drift;
        if (!std::isfinite (delay))
            delay = warpBaseDelay;
        else if (delay < 1.0f)
            delay = 1.0f;
        else if (delay > maxWarpDelay)
            delay = maxWarpDelay;
        chunk.warpDelay[i] = delay;

        // 13. The veil's LFO, the long taps' sweep and the dropout gain.
        if (veilOn)
        {
            veilLfoPhase = wrapPhase (veilLfoIncrement + veilLfoPhase);
            chunk.veilSine[i] = std::sin (twoPi * veilLfoPhase);
            chunk.veilOffset[i] = drift * tapBDriftDepth + wow * tapBWowDepth;

            const float noise = lcgNext (dropoutRng);
            dropoutNoise = (noise - dropoutNoise) * dropoutNoiseK + dropoutNoise;
            const float a = clampedTanh (dropoutNoise * dropoutNoiseGain);
            const float depth =
                a > dropoutThreshold ? (a - dropoutThreshold) / (1.0f - dropoutThreshold) : 0.0f;
            const float target = 1.0f - depth * dropoutDepth;
            dropoutGain = (dropoutGain - target) * dropoutGainCoef + target;
            chunk.dropoutGain[i] = dropoutGain;
        }
    }

    if (!veilOn)
        dropoutGain = 1.0f;
}

// Steps 1 to 4 and the shaper's input: the raw input into the dry delay line,
// the input gain, the level envelope and the emphasis.
void MorvEngine::readInputs (Chunk& chunk, const float* left, const float* right, int count) noexcept
{
    float* const dryLine[2] = {dryDelayLine[0].data(), dryDelayLine[1].data()};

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
        dryLine[0][dryIndex] = x[0];
        dryLine[1][dryIndex] = x[1];
        int readIndex = dryIndex - dryDelaySamples;
        if (readIndex < 0)
            readIndex += drySize;
        chunk.dry[0][i] = dryLine[0][readIndex];
        chunk.dry[1][i] = dryLine[1][readIndex];
        if (++dryIndex >= drySize)
            dryIndex = 0;

        // 3. Input gain.
        x[0] = x[0] * inputGain;
        x[1] = x[1] * inputGain;

        // 4. Level envelope of the mid signal.
        const float m = std::fabs ((x[0] + x[1]) * 0.5f);
        const float k = m > levelEnvelope ? envAttack : envRelease;
        levelEnvelope = (levelEnvelope - m) * k + m;
        chunk.envelope[i] = levelEnvelope;

        // 6. The shaper's input: emphasis, then drive.
        for (int c = 0; c < 2; ++c)
        {
            const float lp = emphasisState[c] * emphasisPole + x[c] * (1.0f - emphasisPole);
            emphasisState[c] = lp;
            chunk.x[c][i] = x[c];
            chunk.u[c][i] = ((x[c] - lp) * chunk.emphasis[i] + x[c]) * chunk.drive[i];
        }
    }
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

// Steps 7 and 9 to 18: from the power match to the output samples. Returns the
// index of the first sample whose running state went out of range (its output
// is silence), or count.
int MorvEngine::finishChunk (const Chunk& chunk, float* left, float* right, int count) noexcept
{
    float* const warpBuf[2] = {warpLine[0].data(), warpLine[1].data()};
    float* const lineA[2] = {veilLineA[0].data(), veilLineA[1].data()};
    float* const lineB[2] = {veilLineB[0].data(), veilLineB[1].data()};
    const float mixTarget = bypassed ? 0.0f : 1.0f;
    const bool veilOn = veilAmount > 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const float x[2] = {chunk.x[0][i], chunk.x[1][i]};
        const float y[2] = {chunk.y[0][i], chunk.y[1][i]};

        // 7. Smoothed powers of the shaper's input and output.
        {
            const float powerIn = powerEpsilon + (x[0] * x[0] + x[1] * x[1]);
            const float powerOut = powerEpsilon + (y[0] * y[0] + y[1] * y[1]);
            inputPower = (inputPower - powerIn) * powerSmoothCoef + powerIn;
            outputPower = (outputPower - powerOut) * powerSmoothCoef + powerOut;
        }

        // 9. Gain match.
        float match = std::sqrt (inputPower / outputPower);
        if (match < 0.25f)
            match = 0.25f;
        else if (match > 4.0f)
            match = 4.0f;

        // 10. Warp delay line.
        float w[2];
        for (int c = 0; c < 2; ++c)
        {
            warpBuf[c][warpIndex] = y[c] * match;
            w[c] = readFractional (warpBuf[c], warpSize, warpIndex, chunk.warpDelay[i]);
        }

        // 11. Dust: gated hiss and crackles.
        if (hissLevel > 0.0f)
        {
            const float target = gateThreshold < chunk.envelope[i] ? 1.0f : 0.0f;
            const float k = target > gateLevel ? gateAttack : gateRelease;
            gateLevel = (gateLevel - target) * k + target;

            for (int c = 0; c < 2; ++c)
            {
                const float h = lcgNext (hissRng[c]);
                hissState[c] = hissState[c] * hissPole + (1.0f - hissPole) * h;
                const float hiss = (h - hissState[c]) * hissLevel;

                float impulse = 0.0f;
                const float q = lcgNext (crackleRng[c]);
                if (std::fabs (q) > crackleThreshold)
                {
                    const float a = std::fabs (lcgNext (crackleRng[c]));
                    const float size = (a * 0.8f) * a + 0.2f;
                    impulse = (q > 0.0f ? size : -size) * crackleLevel;
                }

                const float z = (-resonatorA2) * resonatorY2[c] + (resonatorA1 * resonatorY1[c] + impulse);
                resonatorY2[c] = resonatorY1[c];
                resonatorY1[c] = z;
                w[c] = w[c] + gateLevel * (z + hiss);
            }
        }

        // 12. Colour: high-pass, high shelf, low-pass.
        float cc[2];
        for (int c = 0; c < 2; ++c)
        {
            highpassState[c] = highpassPole * highpassState[c] + (1.0f - highpassPole) * w[c];
            const float hp = w[c] - highpassState[c];
            const float shelved = biquad (shelfCoefs, shelfState[0][c], shelfState[1][c], hp);
            cc[c] = biquad (lowpassCoefs, lowpassState[0][c], lowpassState[1][c], shelved);
        }

        // 13. Veil: modulated echo taps with dropouts.
        float v[2];
        if (veilOn)
        {
            const float s = chunk.veilSine[i];
            const float delayA[2] = {tapASweep * s + tapADelay[0], tapADelay[1] - s * tapASweep};
            for (int c = 0; c < 2; ++c)
            {
                const float tap = readFractional (lineA[c], veilASize, veilAIndex, delayA[c]);
                tapAState[c] = tapAPole * tapAState[c] + (1.0f - tapAPole) * tap;
                lineA[c][veilAIndex] = cc[c];
            }

            const float offset = chunk.veilOffset[i];
            for (int c = 0; c < 2; ++c)
            {
                const float tap = readFractional (lineB[c], veilBSize, veilBIndex, tapBDelay[c] + offset);
                tapBState[c] = tapBPole * tapBState[c] + (1.0f - tapBPole) * tap;
                lineB[c][veilBIndex] = cc[c];
            }

            for (int c = 0; c < 2; ++c)
                v[c] = chunk.dropoutGain[i] *
                       ((cc[c] * veilDryWeight + tapAWeight * tapAState[c]) + tapBWeight * tapBState[c]);
        }
        else
        {
            for (int c = 0; c < 2; ++c)
            {
                lineA[c][veilAIndex] = cc[c];
                lineB[c][veilBIndex] = cc[c];
                v[c] = cc[c];
            }
        }
        if (++veilAIndex >= veilASize)
            veilAIndex = 0;
        if (++veilBIndex >= veilBSize)
            veilBIndex = 0;

        // 14. Output gain and soft clip.
        float o[2];
        for (int c = 0; c < 2; ++c)
        {
            o[c] = v[c] * outputGain;
            if (!(std::fabs (o[c]) <= clipThreshold))
            {
                const float bent =
                    clipKnee * clampedTanh ((std::fabs (o[c]) - clipThreshold) / clipKnee) + clipThreshold;
                o[c] = o[c] >= 0.0f ? bent : -bent;
            }
        }

        // 15. Warp write index.
        if (++warpIndex >= warpSize)
            warpIndex = 0;

        // 16. Power crossfade.
        mix = (mix - mixTarget) * mixCoef + mixTarget;

        // 17, 18. Needles and output samples.
        const float wetL = o[0] * mix;
        const float wetR = o[1] * mix;
        const float sampleL = wetL + chunk.dry[0][i] * (1.0f - mix);
        const float sampleR = wetR + chunk.dry[1][i] * (1.0f - mix);

        // A running state pushed out of range (by an absurdly large input) is
        // started afresh rather than left to silence every later sample.
        if (!allFinite (sampleL, sampleR, chunk.envelope[i], inputPower, outputPower))
        {
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
            return i;
        }

        needleL.update (std::fabs (wetL));
        left[i] = sampleL;
        if (right != nullptr)
        {
            needleR.update (std::fabs (wetR));
            right[i] = sampleR;
        }
    }
    return count;
}

} // namespace vx
