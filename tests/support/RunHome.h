#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace vtest
{
// Points HOME at a fresh folder for the whole program, with its temporary folder
// inside, so the preset, state and export files a run touches are its own and
// programs run side by side never pick the same temporary name. Removed at exit.
class RunHome
{
public:
    explicit RunHome (const char* prefix)
    {
        path = std::string ("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp (path.data()) == nullptr)
        {
            path.clear();
        }
        else
        {
            setenv ("HOME", path.c_str(), 1);

            const auto tmp = path + "/tmp";
            if (mkdir (tmp.c_str(), 0700) == 0)
                setenv ("TMPDIR", tmp.c_str(), 1);
        }
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~RunHome()
    {
        if (! path.empty())
            juce::File (path).deleteRecursively();
    }

    RunHome (const RunHome&) = delete;
    RunHome& operator= (const RunHome&) = delete;

private:
    std::string path;
};
} // namespace vtest
