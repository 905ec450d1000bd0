/*
 * Runs a stereo chain one sample at a time: input gain, a saturating shaper with antiderivative
 * antialiasing, power matching, a delay line whose read point is swept by wow, flutter and drift
 * noise, gated hiss and crackle, colour filters, two modulated echo taps with random dropouts, a
 * soft clip and a crossfade against a delayed dry copy, while two spring-damped needles follow the
 * wet level. prepare must run first, since it fixes the rate-dependent coefficients, sizes the
 * lines, seeds the generators and then calls reset. process refreshes settings once per block
 * through updateParams and then calls processSample per sample.
 */
#include "StraightEngine.h"

#include <cmath>
#include <math.h>

namespace morvtest
{
namespace
{
// Tanh through one exponential, e^(2x); past ±15 it returns ±1 directly, since there the ratio is
// already 1 in float and a large enough x would make expf overflow to infinity and the quotient
// NaN.
float clampedTanh (float x)
{
    if (x > 15.0f)
        return 1.0f;
    if (x < -15.0f)
        return -1.0f;
    float e = expf (x + x);
    return (e - 1.0f) / (e + 1.0f);
}

// log(cosh z), the antiderivative of tanh; above |z| = 20 it switches to |z| - ln 2, which matches
// it to float precision there, because coshf overflows once |z| nears 89.
float logCosh (float z)
{
    if (fabsf (z) > 20.0f)
        return fabsf (z) - 0.6931472f;
    return logf (coshf (z));
}

// Linear congruential step on a 32-bit state, wrapping through unsigned arithmetic, then scaled in
// double to a draw from -1 up to about 1; state 0 gives exactly -1. Each call advances the
// referenced state, so the generator a stage is given fixes its sequence.
float lcgNext (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    double scaled = (double) state * 4.656612873077393e-10;
    return (float) (scaled - 1.0);
}

// Reads delay samples behind writeIndex with linear interpolation, wrapping once around the
// circular line. Example: size 10, writeIndex 0, delay 0.5 gives r = 9.5, so slots 9 and 0 are
// blended half and half. delay is expected to lie between 0 and size.
float readFractional (const std::vector<float>& line, int size, int writeIndex, float delay)
{
    float r = (float) writeIndex - delay;
    if (r < 0.0f)
        r = r + (float) size;
    int i = (int) floorf (r);
    float f = r - (float) i;
    int j = i;
    // r can round up to exactly size after adding size to a tiny negative value; this folds that
    // slot back to 0.
    if (i >= size)
        j = i - size;
    // The second interpolation point wraps on its own, for j = size - 1.
    int k = j + 1;
    if (j + 1 >= size)
        k = j + 1 - size;
    return (1.0f - f) * line[(size_t) j] + f * line[(size_t) k];
}

// Moves a circular write index on by one.
void advance (int& index, int size)
{
    index = index + 1;
    if (index == size)
        index = 0;
}

// One veil tap: reads the line, steps its low-pass state, then writes the new sample.
void tap (std::vector<float>& line, int size, int index, float delay, float pole, float& state, float input)
{
    // The read happens before the write, so a delay near zero still sees this slot's previous
    // contents rather than the new input; the caller advances the index after both channels.
    float read = readFractional (line, size, index, delay);
    state = pole * state + (1.0f - pole) * read;
    line[(size_t) index] = input;
}

// One-pole coefficient for a time constant in seconds: at 48 kHz, 0.01 s gives exp(-1/480), about
// 0.9979.
float coefFor (float seconds, float fs)
{
    return expf (-1.0f / (seconds * fs));
}

float poleFor (float omega, float fs)
{
    // Pole for an angular frequency in radians per second; stepFor below is 1 minus this pole, the
    // weight given to the new input.
    return expf (-omega / fs);
}

float stepFor (float omega, float fs)
{
    return 1.0f - expf (-omega / fs);
}

void zeroLine (std::vector<float>& line, int size)
{
    // resize only fills new slots, so the loop also clears the old contents.
    line.resize ((size_t) size);
    for (float& s : line)
        s = 0.0f;
}

// Transposed direct form II; state[0][c] is s1, state[1][c] is s2.
float biquad (const StraightEngine::Biquad& k, float (&state)[2][2], int c, float x)
{
    float y = k.b0 * x + state[0][c];
    state[0][c] = (k.b1 * x - k.a1 * y) + state[1][c];
    state[1][c] = k.b2 * x - k.a2 * y;
    return y;
}

void stepNeedle (StraightEngine::Needle& n, float e)
{
    // Velocity is updated first and the new velocity moves the position, a semi-implicit Euler
    // step of a damped spring pulled towards e.
    n.velocity = ((e - n.position) * n.stiffness - n.damping * n.velocity) * n.dt + n.velocity;
    n.position = n.dt * n.velocity + n.position;
    // The needle rests at zero: a downward push there is dropped so velocity does not build up
    // below the floor.
    if (n.position < 0.0f)
    {
        n.position = 0.0f;
        if (n.velocity < 0.0f)
            n.velocity = 0.0f;
    }
}
} // namespace

// Every coefficient and line size depends on the rate, so this must run before reset or process
// and again whenever the rate changes.
void StraightEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    powerEpsilon = 1e-18f;
    float fs = (float) sampleRate;

    envRelease = coefFor (0.03f, fs);

    emphasisPole = poleFor (12566.371f, fs);
    hissPole = poleFor (6283.1855f, fs);

    rateWobble = 0.5f;
    wowNoiseK = stepFor (0.9424779f, fs);
    flutterNoiseK = stepFor (2.5132742f, fs);
    flutterNoiseGain = 5.0f;

    driftNoiseK[0] = stepFor (0.50265485f, fs);
    driftNoiseK[1] = stepFor (1.8849558f, fs);
    driftNoiseK[2] = stepFor (6.9115043f, fs);
    driftNoiseK[3] = stepFor (16.33628f, fs);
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
    tapAPole = poleFor (15707.964f, fs);
    tapASweep = 0.004f * fs;

    tapBDelay[0] = 0.045f * fs;
    tapBDelay[1] = 0.055f * fs;
    tapBDriftDepth = 0.004f * fs;
    tapBWowDepth = 0.0008f * fs;
    tapBPole = poleFor (9424.778f, fs);

    dropoutNoiseK = stepFor (0.50265485f, fs);
    dropoutGainCoef = coefFor (0.05f, fs);
    dropoutNoiseGain = 20.0f;
    dropoutThreshold = 0.5f;

    resonatorRadius = 0.94f;
    resonatorOmega = 17592.92f / fs;
    resonatorA1 = 2.0f * resonatorRadius * cosf (resonatorOmega);
    resonatorA2 = resonatorRadius * resonatorRadius;

    gateThreshold = 0.0003f;
    gateAttack = coefFor (0.005f, fs);
    gateRelease = coefFor (0.3f, fs);
    paramSmoothCoef = coefFor (0.01f, fs);
    envAttack = coefFor (0.001f, fs);
    powerSmoothCoef = coefFor (0.05f, fs);

    clipThreshold = 0.85f;
    clipKnee = 1.0f - clipThreshold;

    // Each line is longer than any delay read from it; at 48 kHz the warp line holds 872 slots,
    // veil A 1448 and veil B 3368.
    warpSize = (int) ceil (sampleRate * 0.018) + 8;
    veilASize = (int) ceil (sampleRate * 0.03) + 8;
    veilBSize = (int) ceil (sampleRate * 0.07) + 8;

    for (int c = 0; c < 2; ++c)
    {
        zeroLine (warpLine[c], warpSize);
        zeroLine (veilLineA[c], veilASize);
        zeroLine (veilLineB[c], veilBSize);
    }

    // The dry path is delayed by the integer part of the warp's resting delay, 384 samples at 48
    // kHz, so the dry copy lines up in time with the wet path it is crossfaded against.
    warpBaseDelay = 0.008f * fs;
    dryDelaySamples = (int) floorf (warpBaseDelay);
    mixCoef = coefFor (0.015f, fs);
    drySize = dryDelaySamples + 8;
    zeroLine (dryDelayLine[0], drySize);
    zeroLine (dryDelayLine[1], drySize);

    // The crossfade starts at its end point, so preparing while bypassed does not fade in.
    mix = bypassed ? 0.0f : 1.0f;

    for (Needle* n : {&needleL, &needleR})
    {
        n->dt = (float) (1.0 / sampleRate);
        n->stiffness = 278.89f;
        n->damping = 26.72f;
        n->position = 0.0f;
        n->velocity = 0.0f;
    }

    // Fixed seeds make the noise, and so the output, repeat exactly for the same input after each
    // prepare; reset leaves these states alone.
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

    reset();
}

// Clears audio memory, filter states and modulator phases, but not generator states, smoothed
// drive, bias and emphasis, or coefficients; it needs a prior prepare for the line sizes.
void StraightEngine::reset()
{
    levelEnvelope = 0.0f;
    gateLevel = 0.0f;
    inputPower = 0.0f;
    outputPower = 0.0f;
    flutterPhase = 0.0f;
    flutterNoise = 0.0f;
    veilLfoPhase = 0.0f;
    dropoutNoise = 0.0f;
    for (int k = 0; k < 4; ++k)
        driftNoise[k] = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        wowPhase[c] = 0.0f;
        wowNoise[c] = 0.0f;
        zeroLine (warpLine[c], warpSize);
        zeroLine (veilLineA[c], veilASize);
        zeroLine (veilLineB[c], veilBSize);
        zeroLine (dryDelayLine[c], drySize);
        emphasisState[c] = 0.0f;
        adaaPrev[c] = 0.0f;
        hissState[c] = 0.0f;
        resonatorY1[c] = 0.0f;
        resonatorY2[c] = 0.0f;
        highpassState[c] = 0.0f;
        shelfState[0][c] = 0.0f;
        shelfState[1][c] = 0.0f;
        lowpassState[0][c] = 0.0f;
        lowpassState[1][c] = 0.0f;
        tapAState[c] = 0.0f;
        tapBState[c] = 0.0f;
    }

    warpIndex = 0;
    veilAIndex = 0;
    veilBIndex = 0;
    dryIndex = 0;
    needleL.position = 0.0f;
    needleL.velocity = 0.0f;
    needleR.position = 0.0f;
    needleR.velocity = 0.0f;

    dropoutGain = 1.0f;
    mix = bypassed ? 0.0f : 1.0f;
}

// Turns the settings, scaled by 0.01, and the decibel gains into targets and coefficients. process
// calls it once per block, so filter and gain changes land at block boundaries while drive, bias
// and emphasis glide per sample.
void StraightEngine::updateParams()
{
    float fs = (float) sampleRate;
    float g = grit * 0.01f;
    float c = color * 0.01f;
    // t maps c from 0..1 onto -1..1, with 0 at c = 0.5.
    float t = (c - 0.5f) * 2.0f;
    float v = veil * 0.01f;

    inputGain = exp10f (inputDb / 20.0f);

    driveTarget = g * 4.0f + 1.0f;
    biasTarget = g * 0.35f;
    emphasisTarget = g * 0.5f;

    // The high-pass cutoff is exponential in colour: its logarithm falls by 0.9163 for each 0.5
    // that c rises, so c = 0 and c = 1 sit e^0.9163 times above and below the c = 0.5 value.
    float fHP = expf ((0.5f - c) * 2.0f * 0.91629076f + 4.3820267f);
    highpassPole = expf (fHP * (-6.2831855f) / fs);

    {
        // The low-pass cutoff doubles for each unit of t and is capped at 0.45 of the rate, so the
        // angle w stays below pi.
        float capped = 0.45f * fs;
        float fLP = expf (0.6931472f * t + 8.987197f);
        if (capped < fLP)
            fLP = capped;
        float w = fLP * 6.2831855f / fs;
        float sinW = 0.0f;
        float cosW = 0.0f;
        sincosf (w, &sinW, &cosW);
        // With alpha = sin w / 1.414 the coefficients below form the usual second-order low-pass
        // at a Q of about 0.707.
        float alpha = sinW / 1.414f;
        float a0 = 1.0f + alpha;
        lowpassCoefs.b0 = 0.5f * (1.0f - cosW) / a0;
        lowpassCoefs.b1 = (1.0f - cosW) / a0;
        lowpassCoefs.b2 = 0.5f * (1.0f - cosW) / a0;
        lowpassCoefs.a1 = -2.0f * cosW / a0;
        lowpassCoefs.a2 = (1.0f - alpha) / a0;
    }

    {
        float positiveT = t > 0.0f ? t : 0.0f;
        // Only colour above 0.5 adds the shelf, up to G = 8 at t = 1; colour 0.75 gives t = 0.5, G
        // = 4 and A = 10^0.1. Otherwise the coefficients fall back to the type's defaults.
        float G = 8.0f * positiveT;
        if (G <= 1e-4f)
        {
            shelfCoefs = Biquad{};
        }
        else
        {
            float A = exp10f (G / 40.0f);
            float w = 31415.928f / fs;
            float sinW = 0.0f;
            float cosW = 0.0f;
            sincosf (w, &sinW, &cosW);
            float alpha = sinW / 1.414f;
            float r = 2.0f * sqrtf (A);
            float a0 = (A + 1.0f) - (A - 1.0f) * cosW + r * alpha;
            shelfCoefs.b0 = A * ((A + 1.0f) + (A - 1.0f) * cosW + r * alpha) / a0;
            shelfCoefs.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cosW) / a0;
            shelfCoefs.b2 = A * ((A + 1.0f) + (A - 1.0f) * cosW - r * alpha) / a0;
            shelfCoefs.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cosW) / a0;
            shelfCoefs.a2 = ((A + 1.0f) - (A - 1.0f) * cosW - r * alpha) / a0;
        }
    }

    // Warp depths grow as the 1.3 power of the setting; at warp 100 and 48 kHz they are 76.8, 9.6
    // and 211.2 samples for wow, flutter and drift.
    float p = powf (warp * 0.01f, 1.3f);
    wowDepth = p * 0.0016f * fs;
    flutterDepth = p * 0.0002f * fs;
    driftDepth = p * 0.0044f * fs;

    // Dust at 0.5 or below turns hiss and crackle off; crackleThreshold then keeps its old value,
    // unused because the dust stage only runs while hissLevel is above zero.
    if (dust > 0.5f)
    {
        float d = dust * 0.01f;
        hissLevel = d * d * 0.045f;
        crackleLevel = d * d * 0.045f;
        // A crackle fires when a draw's magnitude exceeds this: at dust 100 it is 0.9994, about 6
        // draws in 10000 if draws are spread evenly.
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
    // At veil 100 the dry share drops to 0.65 while the taps get 0.6 and 0.5.
    veilDryWeight = 1.0f - 0.35f * v;

    outputGain = exp10f (outputDb / 20.0f);
}

// right may be null for mono: the left input then feeds both channels and only left is written.
void StraightEngine::process (float* left, float* right, int numSamples)
{
    updateParams();
    bool stereo = right != nullptr;
    for (int n = 0; n < numSamples; ++n)
    {
        float inR = stereo ? right[n] : left[n];
        float outL = 0.0f;
        float outR = 0.0f;
        // A failed sample clears all state and writes silence, so one non-finite value cannot keep
        // circulating through the filters and delay lines.
        if (!processSample (left[n], inR, stereo, outL, outR))
        {
            reset();
            outL = 0.0f;
            outR = 0.0f;
        }
        left[n] = outL;
        if (stereo)
            right[n] = outR;
    }
}

bool StraightEngine::processSample (float inL, float inR, bool stereo, float& outL, float& outR)
{
    float fs = (float) sampleRate;
    float twoPi = 6.2831855f;

    // 1. Inputs; a non-finite sample counts as silence.
    float x[2] = {inL, inR};
    for (int c = 0; c < 2; ++c)
        if (!std::isfinite (x[c]))
            x[c] = 0.0f;

    // 2. Dry delay line: write, then read.
    dryDelayLine[0][(size_t) dryIndex] = x[0];
    dryDelayLine[1][(size_t) dryIndex] = x[1];
    // Writing first makes the read exactly dryDelaySamples behind this sample.
    int dryRead = dryIndex - dryDelaySamples;
    if (dryRead < 0)
        dryRead = dryRead + drySize;
    float dry[2] = {dryDelayLine[0][(size_t) dryRead], dryDelayLine[1][(size_t) dryRead]};
    advance (dryIndex, drySize);

    // 3. Input gain.
    x[0] = x[0] * inputGain;
    x[1] = x[1] * inputGain;

    // 4. Level envelope.
    float m = fabsf ((x[0] + x[1]) * 0.5f);
    float envCoef = envRelease;
    // The envelope follows the mean of the two channels, rising with the 1 ms coefficient and
    // falling with the 30 ms one.
    if (m > levelEnvelope)
        envCoef = envAttack;
    levelEnvelope = (levelEnvelope - m) * envCoef + m;

    // 5. Smoothing and bias offset.
    driveSmoothed = (driveSmoothed - driveTarget) * paramSmoothCoef + driveTarget;
    biasSmoothed = (biasSmoothed - biasTarget) * paramSmoothCoef + biasTarget;
    emphasisSmoothed = (emphasisSmoothed - emphasisTarget) * paramSmoothCoef + emphasisTarget;
    // Subtracting tanh(bias) keeps silence mapped to zero: at u = p = 0 the fallback gives tanh(b)
    // - tanh(b) = 0.
    float biasOffset = clampedTanh (biasSmoothed);

    // 6. Emphasis and shaper.
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        // The one-pole low-pass is subtracted below, so emphasis boosts only what lies above its
        // corner before drive.
        float lp = emphasisState[c] * emphasisPole + x[c] * (1.0f - emphasisPole);
        emphasisState[c] = lp;
        float u = ((x[c] - lp) * emphasisSmoothed + x[c]) * driveSmoothed;

        float p = adaaPrev[c];
        float b = biasSmoothed;
        float d = u - p;
        // Antiderivative antialiasing: the output is the slope of the shaper's antiderivative
        // between the previous and current drive values; when they nearly coincide that division
        // becomes unstable, so the shaper itself is taken at their midpoint.
        if (fabsf (d) > 1e-4f)
            y[c] = ((logCosh (u + b) - biasOffset * u) - (logCosh (p + b) - biasOffset * p)) / d;
        else
            y[c] = clampedTanh ((p + u) * 0.5f + b) - biasOffset;
        adaaPrev[c] = u;
    }

    // 7. Power sums.
    float pIn = powerEpsilon + (x[0] * x[0] + x[1] * x[1]);
    float pOut = powerEpsilon + (y[0] * y[0] + y[1] * y[1]);
    // Both powers are smoothed over 50 ms; the 1e-18 floor keeps their ratio defined in silence,
    // where both settle at the floor and the factor is 1.
    inputPower = (inputPower - pIn) * powerSmoothCoef + pIn;
    outputPower = (outputPower - pOut) * powerSmoothCoef + pOut;

    // 8. Modulators: wow lanes, flutter, drift lanes.
    for (int j = 0; j < 2; ++j)
    {
        float n = lcgNext (wowRng[j]);
        wowNoise[j] = (n - wowNoise[j]) * wowNoiseK + wowNoise[j];
        float a = clampedTanh (wowNoise[j] * wowNoiseGain);
        // Each wow lane runs at its base rate, sped up or slowed by up to half by its smoothed
        // noise; one subtraction wraps the phase because a step is far below one cycle.
        wowPhase[j] = wowPhase[j] + wowRate[j] * (a * rateWobble + 1.0f) / fs;
        if (wowPhase[j] >= 1.0f)
            wowPhase[j] = wowPhase[j] - 1.0f;
    }
    // Weights 0.6 and 0.4 keep W within -1..1.
    float W = 0.6f * sinf (twoPi * wowPhase[0]) + 0.4f * sinf (twoPi * wowPhase[1]);

    float flutterA;
    {
        float n = lcgNext (flutterRng);
        flutterNoise = (n - flutterNoise) * flutterNoiseK + flutterNoise;
        flutterA = clampedTanh (flutterNoise * flutterNoiseGain);
        flutterPhase = (flutterA * 0.3f + 1.0f) * flutterRate / fs + flutterPhase;
        if (flutterPhase >= 1.0f)
            flutterPhase = flutterPhase - 1.0f;
    }
    float F = sinf (twoPi * flutterPhase);
    // S scales flutter depth between 0.6 and 1, driven by the same noise that bends the flutter
    // rate.
    float S = (flutterA * 0.5f + 0.5f) * 0.4f + 0.6f;

    for (int k = 0; k < 4; ++k)
    {
        float n = lcgNext (driftRng[k]);
        driftNoise[k] = (n - driftNoise[k]) * driftNoiseK[k] + driftNoise[k];
    }
    // Four noise lanes smoothed at rising rates, weighted from 1 down to 0.16 and amplified 9
    // times before tanh bounds R to -1..1.
    float R = clampedTanh ((((driftWeight[0] * driftNoise[0] + driftWeight[1] * driftNoise[1]) +
                             driftWeight[2] * driftNoise[2]) +
                            driftWeight[3] * driftNoise[3]) *
                           driftGain);

    // 9. Gain match.
    float factor = sqrtf (inputPower / outputPower);
    // Gain matching is held to 0.25..4, about 12 dB either way, so a near-silent shaper output
    // cannot be boosted without limit.
    if (factor < 0.25f)
        factor = 0.25f;
    else if (factor > 4.0f)
        factor = 4.0f;

    // 10. Warp delay.
    float D = ((wowDepth * W + warpBaseDelay) + (S * F) * flutterDepth) + driftDepth * R;
    // Each part of D is bounded, so at 48 kHz and warp 100 it ranges from 86.4 to 681.6 samples;
    // the clamps below keep the read inside the line for other settings and rates.
    if (!std::isfinite (D))
        D = warpBaseDelay;
    if (D < 1.0f)
        D = 1.0f;
    if (D > (float) (warpSize - 1))
        D = (float) (warpSize - 1);
    float w[2];
    for (int c = 0; c < 2; ++c)
    {
        // The shaped, power-matched sample is written before the read, and warpIndex only moves at
        // step 15, after both channels.
        warpLine[c][(size_t) warpIndex] = y[c] * factor;
        w[c] = readFractional (warpLine[c], warpSize, warpIndex, D);
    }

    // 11. Dust.
    if (hissLevel > 0.0f)
    {
        float target = 0.0f;
        // The dust gate opens on any level above 0.0003, attacking in 5 ms and closing over 300
        // ms, so hiss and crackle stop soon after the input does.
        if (gateThreshold < levelEnvelope)
            target = 1.0f;
        float gateCoef = gateRelease;
        if (target > gateLevel)
            gateCoef = gateAttack;
        gateLevel = (gateLevel - target) * gateCoef + target;

        for (int c = 0; c < 2; ++c)
        {
            float h = lcgNext (hissRng[c]);
            hissState[c] = hissState[c] * hissPole + (1.0f - hissPole) * h;
            // Subtracting the smoothed draw leaves only the fast-changing part of the noise.
            float hiss = (h - hissState[c]) * hissLevel;

            float q = lcgNext (crackleRng[c]);
            float impulse = 0.0f;
            // A second draw from the same generator sets the crackle size, 0.2 to 1, and the first
            // draw's sign sets its polarity.
            if (fabsf (q) > crackleThreshold)
            {
                float a = fabsf (lcgNext (crackleRng[c]));
                float size = (a * 0.8f) * a + 0.2f;
                if (q > 0.0f)
                    impulse = size * crackleLevel;
                else
                    impulse = -size * crackleLevel;
            }

            // A two-pole resonator with pole radius 0.94 rings at resonatorOmega radians per
            // sample after each impulse and keeps decaying on samples with no crackle.
            float z = (-resonatorA2) * resonatorY2[c] + (resonatorA1 * resonatorY1[c] + impulse);
            resonatorY2[c] = resonatorY1[c];
            resonatorY1[c] = z;

            // Hiss and crackle scale with the gate, so they fade out rather than cut.
            w[c] = w[c] + gateLevel * (z + hiss);
        }
    }

    // 12. Colour.
    float cc[2];
    for (int c = 0; c < 2; ++c)
    {
        // Colour runs high-pass, then shelf, then low-pass, each with its own per-channel state.
        highpassState[c] = highpassPole * highpassState[c] + (1.0f - highpassPole) * w[c];
        float hp = w[c] - highpassState[c];
        float shelved = biquad (shelfCoefs, shelfState, c, hp);
        cc[c] = biquad (lowpassCoefs, lowpassState, c, shelved);
    }

    // 13. Veil.
    float v[2];
    if (veilAmount > 0.0f)
    {
        veilLfoPhase = veilLfoIncrement + veilLfoPhase;
        if (veilLfoPhase >= 1.0f)
            veilLfoPhase = veilLfoPhase - 1.0f;
        float s = sinf (twoPi * veilLfoPhase);

        // The slow LFO sweeps the two channels' tap-A delays in opposite directions by up to 0.004
        // s.
        float delayA[2] = {tapASweep * s + tapADelay[0], tapADelay[1] - s * tapASweep};
        for (int c = 0; c < 2; ++c)
            tap (veilLineA[c], veilASize, veilAIndex, delayA[c], tapAPole, tapAState[c], cc[c]);
        advance (veilAIndex, veilASize);

        // Tap B moves with the same drift and wow that bend the warp delay.
        float offset = R * tapBDriftDepth + W * tapBWowDepth;
        float delayB[2] = {tapBDelay[0] + offset, tapBDelay[1] + offset};
        for (int c = 0; c < 2; ++c)
            tap (veilLineB[c], veilBSize, veilBIndex, delayB[c], tapBPole, tapBState[c], cc[c]);
        advance (veilBIndex, veilBSize);

        float n = lcgNext (dropoutRng);
        dropoutNoise = (n - dropoutNoise) * dropoutNoiseK + dropoutNoise;
        float a = clampedTanh (dropoutNoise * dropoutNoiseGain);
        float depth = 0.0f;
        // A dropout starts once the steep tanh of the smoothed noise passes 0.5: a = 0.75 gives
        // depth 0.5, and the gain then glides over 50 ms towards 1 - 0.5 × 0.6 v.
        if (a > dropoutThreshold)
            depth = (a - dropoutThreshold) / (1.0f - dropoutThreshold);
        float target = 1.0f - depth * dropoutDepth;
        dropoutGain = (dropoutGain - target) * dropoutGainCoef + target;

        for (int c = 0; c < 2; ++c)
            v[c] = dropoutGain *
                   ((cc[c] * veilDryWeight + tapAWeight * tapAState[c]) + tapBWeight * tapBState[c]);
    }
    else
    {
        // With veil off the lines still take the signal and their indices advance, so turning veil
        // on reads recent audio rather than stale samples.
        for (int c = 0; c < 2; ++c)
        {
            veilLineA[c][(size_t) veilAIndex] = cc[c];
            veilLineB[c][(size_t) veilBIndex] = cc[c];
            v[c] = cc[c];
        }
        advance (veilAIndex, veilASize);
        advance (veilBIndex, veilBSize);
        dropoutGain = 1.0f;
    }

    // 14. Output gain and soft clip.
    float o[2];
    for (int c = 0; c < 2; ++c)
    {
        o[c] = v[c] * outputGain;
        // Above 0.85 in magnitude the sample bends smoothly towards 1 without passing it: 1.0
        // becomes 0.85 + 0.15 tanh(1), about 0.964. A NaN also takes this branch and stays NaN, so
        // the sample fails.
        if (fabsf (o[c]) > clipThreshold || o[c] != o[c])
        {
            float bent = clipKnee * clampedTanh ((fabsf (o[c]) - clipThreshold) / clipKnee) + clipThreshold;
            if (o[c] >= 0.0f)
                o[c] = bent;
            else
                o[c] = -bent;
        }
    }

    // 15. Warp index.
    advance (warpIndex, warpSize);

    // 16. Crossfade position.
    float mixTarget = bypassed ? 0.0f : 1.0f;
    // Bypass glides mix to 0 over about 15 ms, leaving only the delayed dry copy.
    mix = (mix - mixTarget) * mixCoef + mixTarget;

    // 17 and 18. Needles and output samples.
    stepNeedle (needleL, fabsf (o[0] * mix));
    // The needles, stepped just above with the crossfaded wet level, fall back to rest while
    // bypassed.
    outL = o[0] * mix + dry[0] * (1.0f - mix);
    if (stereo)
    {
        stepNeedle (needleR, fabsf (o[1] * mix));
        outR = o[1] * mix + dry[1] * (1.0f - mix);
    }

    // Any non-finite value among these makes process reset everything and output zero for this
    // sample.
    return std::isfinite (outL) && std::isfinite (outR) && std::isfinite (levelEnvelope) &&
           std::isfinite (inputPower) && std::isfinite (outputPower);
}
} // namespace morvtest
