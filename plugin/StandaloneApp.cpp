// The standalone program's application object: JUCE's standalone window and holder,
// with the settings file kept in its own folder of the user's application-data folder.

#include <JuceHeader.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
class VellodrinStandaloneApp final : public juce::JUCEApplication
{
public:
    VellodrinStandaloneApp()
    {
        // The options must be in place before initialise asks appProperties for the user settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        // This is an absolute path, which getChildFile takes as it stands, so it replaces the base
        // folder PropertiesFile would otherwise use.
        options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Vellodrin")
                                 .getFullPathName();
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return "Vellodrin"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The final false leaves the settings object with appProperties, so the window must not
        // delete it.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first because it still uses the settings; the save then catches whatever
        // it wrote while closing.
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Cancelled modal components close later through the message loop, so the quit is tried
        // again after 100 ms. The callback looks the application up afresh, as it may be gone by
        // then.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    // Declared after appProperties so that it is destroyed before the settings it uses.
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new VellodrinStandaloneApp(); }

#endif
