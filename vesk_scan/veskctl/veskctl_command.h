// veskctl: the headless companion of the console. Each area registers its
// subcommands here; a subcommand gets the arguments after its name.
#pragma once

#include <string>
#include <vector>

using VeskctlHandler = int (*)(const std::vector<std::string> &vArgs);

struct VeskctlCommand {
    const char *pszName;  // first word on the command line, e.g. "params"
    const char *pszUsage; // one line for --help
    VeskctlHandler pfnRun;
};

// Registers at static-initialisation time; see VESKCTL_COMMAND.
bool RegisterVeskctlCommand(const VeskctlCommand &tCommand);
const std::vector<VeskctlCommand> &VeskctlCommands();

#define VESKCTL_CONCAT2(a, b) a##b
#define VESKCTL_CONCAT(a, b) VESKCTL_CONCAT2(a, b)
#define VESKCTL_COMMAND(name, usage, fn)                                                                               \
    static const bool VESKCTL_CONCAT(s_bVeskctlRegistered_, __LINE__) = RegisterVeskctlCommand({name, usage, fn})
