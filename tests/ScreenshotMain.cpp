// Opens the editor of a real processor in a top-level window (run it under a
// virtual X display), keeps audio flowing through processBlock on a thread so
// that the needles move, lets the message loop run so that the editor's timer
// ticks, and writes PNG snapshots of the window's content at the smallest,
// opening and largest sizes with "power" on and off and "link" on.
//
//   editor_screenshots <output directory>
//
// Exits with 1 when the window cannot be shown or a file cannot be written.
#include "EditorTestHelpers.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Plays a tone that swells and fades, louder on the left than on the right,
// through the processor at about the pace of real time, holding the
// processor's callback lock around each block as a host's wrapper does.
class AudioFeeder
{
public:
    explicit AudioFeeder (MorvAudioProcessor& p)
        : processor (p)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioFeeder()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        double swell = 0.0;
        while (running)
        {
            const auto blockEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds (10);
            for (int i = 0; i < blockSize; ++i)
            {
                const double level = 0.05 + 0.45 * (0.5 - 0.5 * std::cos (swell));
                const double tone = level * std::sin (phase);
                buffer.setSample (0, i, static_cast<float> (tone));
                buffer.setSample (1, i, static_cast<float> (0.4 * tone));
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 220.0 / sampleRate,
                                   juce::MathConstants<double>::twoPi);
                swell += juce::MathConstants<double>::twoPi * 0.7 / sampleRate;
            }
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            std::this_thread::sleep_until (blockEnd);
        }
    }

    MorvAudioProcessor& processor;
    std::atomic<bool> running{true};
    std::thread thread;
};

struct Shot
{
    int width;
    bool power;
    bool link;
    const char* name;
};

// Steps through the shots on the message loop: set the size and switches, let
// the timer run for a while, then snapshot the window's content. Calls
// `finished` with the outcome after the last shot or the first failure.
class ScreenshotSession : private juce::Timer
{
public:
    ScreenshotSession (juce::File directory, std::function<void (bool)> onFinished)
        : outputDirectory (std::move (directory))
        , finished (std::move (onFinished))
    {
        for (const int width : {1020, 612, 1836})
            for (const auto& state :
                 {Shot{width, true, false, "power-on"}, Shot{width, false, false, "power-off"},
                  Shot{width, true, true, "link-on"}})
                shots.push_back (state);

        if (!outputDirectory.createDirectory())
            fail ("cannot create " + outputDirectory.getFullPathName());

        editor.reset (processor.createEditorIfNeeded());
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        startShot();
    }

    ~ScreenshotSession() override
    {
        stopTimer();
        window.clearContentComponent();
        morvtest::closeEditor (processor, editor);
    }

private:
    void startShot()
    {
        const Shot& shot = shots[next];
        setSwitch ("power", shot.power);
        setSwitch ("link", shot.link);
        editor->setSize (shot.width, shot.width * 2 / 3);
        startTimer (1200);
    }

    void timerCallback() override
    {
        stopTimer();
        const Shot& shot = shots[next];

        if (!window.isShowing() || window.getContentComponent() != editor.get())
            fail ("the editor's window is not showing");
        else
            save (editor->createComponentSnapshot (editor->getLocalBounds()),
                  outputDirectory.getChildFile ("panel-" + juce::String (shot.width) + "-" + shot.name +
                                                ".png"));

        if (!failed && ++next < shots.size())
            startShot();
        else
            finished (!failed);
    }

    void setSwitch (const char* paramId, bool on)
    {
        processor.apvts.getParameter (paramId)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    void save (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        bool written = false;
        if (auto stream = file.createOutputStream())
            written = juce::PNGImageFormat().writeImageToStream (image, *stream);
        if (!written || file.getSize() == 0)
            fail ("cannot write " + file.getFullPathName());
        else
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
                      << ")\n";
    }

    void fail (const juce::String& message)
    {
        std::cerr << "editor_screenshots: " << message << '\n';
        failed = true;
    }

    juce::File outputDirectory;
    std::function<void (bool)> finished;
    std::vector<Shot> shots;
    size_t next = 0;
    bool failed = false;

    MorvAudioProcessor processor;
    AudioFeeder feeder{processor};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window{"VX Morv", juce::Colours::black, 0};
};

// An application of its own, so that the framework sets up its X11 connection
// as for any standalone program (thread support, error handlers).
class ScreenshotApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "editor_screenshots"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() != 1)
        {
            std::cerr << "usage: editor_screenshots <output directory>\n";
            setApplicationReturnValue (2);
            quit();
            return;
        }

        session = std::make_unique<ScreenshotSession> (
            juce::File::getCurrentWorkingDirectory().getChildFile (args[0]),
            [this] (bool succeeded)
            {
                setApplicationReturnValue (succeeded ? 0 : 1);
                quit();
            });
    }

    void shutdown() override { session.reset(); }

private:
    std::unique_ptr<ScreenshotSession> session;
};
} // namespace

START_JUCE_APPLICATION (ScreenshotApplication)
