// The windowless batch run: with any argument the program opens an image,
// vectorizes it and writes its lines to a GEN file, or runs a script file
// on one document, and ends without a window.
#ifndef ZEL_APP_COMMANDLINE_H
#define ZEL_APP_COMMANDLINE_H

#include <string>
#include <vector>

// The values of a batch run's arguments.
struct CommandLineOptions {
    std::string imagePath;  // -i, -I, -r, -R
    std::string outputPath; // -o, -O, -v
    std::string scriptPath; // -s, -S
    std::string logPath;    // -l, -L
    bool boundary = false;  // -b, -B set it; -c, -C clear it; the last one wins
    // -t, -T: seconds the run may take; long operations still under way
    // then stop as Esc stops them in the application. 0: no limit.
    double timeBudget = kDefaultTimeBudget;
    static constexpr double kDefaultTimeBudget = 1800.0;
};

// Reads the arguments after the program's name. "/" may stand for "-"; only
// the first two characters of an option count; a value is the next argument
// as it stands (empty when none follows); anything else is ignored.
CommandLineOptions ParseCommandLine(const std::vector<std::string> &args);

// Runs the batch job of the arguments (the program's name excluded) and
// returns the process's exit code: 0 when the job succeeded, 1 when it
// failed, 2 when the arguments did not name a job.
int RunCommandLine(const std::vector<std::string> &args);

#endif
