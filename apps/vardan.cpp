// vardan: the game in an SDL window.
#include "console/console.h"
#include "console/fatal.h"
#include "desktop/command_line.h"
#include "desktop/game_folder.h"
#include "desktop/settings.h"
#include "flow/flow.h"
#include "net/client.h"
#include "net/host.h"
#include "net/host_platform.h"
#include "net/player.h"
#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// Starts the game in an SDL window as a game of its own, as a host that others can join, or as a
// player joined to a host. The command line is settled completely first, then the settings are
// read, then the game folder is entered (not for a joined player), and only then are the network
// side and the window built. The settings sit in one shared object that the main path reads and
// the window's callback updates. Closing the window arrives as a ProgramStop exception, which
// unwinds the run and counts as a normal end.
const char* const kHelp =
    "usage: vardan [OPTION]...\n"
    "Vardanex, the game of the Middle Ages: turn-based strategy for up to nine\n"
    "empires. It plays on the files of its folder: the working directory when it\n"
    "holds a game, else the game folder $XDG_DATA_HOME/vardan\n"
    "(~/.local/share/vardan), set up from the shipped files as vardan-play does.\n"
    "\n"
    "  --fullscreen    start in full screen\n"
    "  --window        start in a window\n"
    "  --scale N       a window N times 640 x 480 (1 to 8)\n"
    "  --nosound       no sound (F8 turns it on)\n"
    "  --folder DIR    play in DIR (set up from the shipped files when needed)\n"
    "  --host          play as usual and let players join over the network\n"
    "  --listen ADDR:PORT  with --host: where it listens (default 127.0.0.1:7531)\n"
    "  --record FILE   with --host: the key file it writes (default netgame-N.keys)\n"
    "  --pace S        with --host: a screen any key answers, outside a human\n"
    "                  empire's turn, goes on by itself after S seconds (0: never)\n"
    "  --join HOST:PORT CODE  join the game of a host with its join code\n"
    "  --seat N        with --join: sit at empire N (default: watch)\n"
    "  --name NAME     with --join: the name the others see (default: player)\n"
    "  --help          this help\n"
    "  --version       the version\n"
    "\n"
    "Window keys: Alt+Enter or F11 full screen, F8 sound on/off, F12 screenshot\n"
    "(vardan-0001.png ... in the game folder). A click on a territory moves the\n"
    "cursor there.\n"
    "Game keys: Enter at the prompt plays default.scn (a name without .scn is\n"
    "found too; autosave.scn is the game as it stood at the last human turn);\n"
    "on the map the digits move the cursor, the arrows move troops, h is the\n"
    "help; see vardan(6).\n"
    "\n"
    "Settings, written when changed in the window:\n"
    "$XDG_CONFIG_HOME/vardan/vardan.cfg (~/.config/vardan/vardan.cfg), lines of\n"
    "key = value: fullscreen, scale, window, sound, volume, autosave,\n"
    "readable_colours, pace (see vardan(6)).\n";

// The result is the exit status for a failed start, so main can return this call directly;
// enterGameFolder ignores it and returns false instead.
int fail(const std::string& text) {
    std::fprintf(stderr, "vardan: %s\n", text.c_str());
    return 1;
}

// Moves into the folder the game plays in; false (said on stderr) when there
// is none to play in.
bool enterGameFolder(const std::string& named) {
    const std::string launcher = desktop::programDirectory() + "/vardan-play";
    // Whether the launcher can be run decides between two ways below: with it the folder can be
    // set up, without it the folder must hold a game already.
    const bool haveLauncher = ::access(launcher.c_str(), X_OK) == 0;
    std::string folder = named;
    // Empty means that --folder was not given, since main refuses an empty value. Only then does
    // the working directory count; a folder that was named is used even when the current one holds
    // a game.
    if (folder.empty()) {
        if (desktop::holdsGame(".")) return true;
        folder = desktop::defaultGameFolder();
        if (folder.empty()) {
            fail("no game in this folder, and HOME is not set to find the game folder; name one with --folder");
            return false;
        }
    }
    // The launcher is asked for the default folder and for a named one alike, and before the
    // change of directory, so a failure leaves the process where it was.
    if (haveLauncher) {
        std::string error;
        if (!desktop::prepareGameFolder(launcher, desktop::programDirectory() + "/vardan", folder, error)) {
            fail(error);
            return false;
        }
    } else if (!desktop::holdsGame(folder)) {
        fail("no game in " + folder + ", and no vardan-play beside vardan to set one up");
        return false;
    }
    // Relative paths opened after this resolve inside the game folder. main hands over the
    // --record name later than this, so the order of the two decides where a relative key file
    // lands.
    if (::chdir(folder.c_str()) != 0) {
        fail(folder + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The flag beside each option says whether it takes a value. An option added here also needs
    // its checks below, before any settings or folder are touched.
    const auto cl = desktop::parseCommandLine(desktop::argumentsOf(argc, argv),
                                              {{"--fullscreen", false},
                                               {"--window", false},
                                               {"--scale", true},
                                               {"--nosound", false},
                                               {"--folder", true},
                                               {"--host", false},
                                               {"--listen", true},
                                               {"--record", true},
                                               {"--pace", true},
                                               {"--join", true},
                                               {"--seat", true},
                                               {"--name", true}},
                                              1);
    using Outcome = desktop::ParsedCommandLine::Outcome;
    // A negative result from fputs means the help could not be written, and becomes exit status 1.
    if (cl.outcome == Outcome::Help) return std::fputs(kHelp, stdout) < 0 ? 1 : 0;
    if (cl.outcome == Outcome::Version) return desktop::printVersion("vardan");
    if (cl.outcome == Outcome::Error) return desktop::usageError("vardan", cl.error);
    // 0 stands for "not given"; it cannot clash with a real value because parseWhole is asked for
    // 1 to 8.
    int scale = 0;
    if (cl.has("--scale") && !desktop::parseWhole(cl.value("--scale"), 1, 8, scale))
        return desktop::usageError("vardan", "--scale needs a whole number from 1 to 8");
    // An empty name has to stop here, because enterGameFolder would take it for no name at all and
    // pick a folder by itself.
    if (cl.has("--folder") && cl.value("--folder").empty())
        return desktop::usageError("vardan", "--folder needs a folder");
    const bool joining = cl.has("--join"), hosting = cl.has("--host");
    if (joining && hosting) return desktop::usageError("vardan", "--host and --join do not go together");
    // Options of one side only: said, never passed over in silence.
    for (const char* option : {"--seat", "--name"})
        if (!joining && cl.has(option)) return desktop::usageError("vardan", std::string(option) + " goes with --join");
    for (const char* option : {"--listen", "--record", "--pace"})
        if (!hosting && cl.has(option)) return desktop::usageError("vardan", std::string(option) + " goes with --host");
    // The single operand is the join code, so it is refused without --join and required with it.
    // This check is what makes operands[0] valid in the joining branch further down.
    if (!joining && !cl.operands.empty()) return desktop::usageError("vardan", "unexpected argument '" + cl.operands[0] + "'");
    if (joining && cl.operands.empty()) return desktop::usageError("vardan", "--join needs the host's join code after HOST:PORT");
    // These defaults serve the host. The same two variables take the address of --listen or of
    // --join; at most one of the two is parsed, because --listen needs --host and --host excludes
    // --join.
    std::string address = "127.0.0.1";
    unsigned short port = 7531;
    if (cl.has("--listen") && !net::splitAddress(cl.value("--listen"), address, port))
        return desktop::usageError("vardan", "--listen needs ADDR:PORT");
    if (joining && !net::splitAddress(cl.value("--join"), address, port))
        return desktop::usageError("vardan", "--join needs HOST:PORT");
    // 0 is both the default and a value the player may give: watching without a seat.
    int seat = 0;
    if (cl.has("--seat") && !desktop::parseWhole(cl.value("--seat"), 0, net::kMaxSeat, seat))
        return desktop::usageError("vardan", "--seat needs an empire's number from 1 to 9 (0 to watch)");
    const std::string name = cl.has("--name") ? cl.value("--name") : "player";
    // An empty text means the name is accepted. The default name goes through the same check as
    // one that was typed.
    if (const std::string problem = net::nameProblem(name); !problem.empty())
        return desktop::usageError("vardan", "--name: " + problem);
    // 0 already means "never", so the marker for "not given" has to be negative.
    int pace = -1;  // -1: as the settings say
    if (cl.has("--pace") && !desktop::parseWhole(cl.value("--pace"), 0, desktop::kMaxPace, pace))
        return desktop::usageError("vardan", "--pace needs a number of seconds from 0 (never) to " +
                                                 std::to_string(desktop::kMaxPace));

    // Read only once the command line has passed, so a wrong option ends the program without
    // settings warnings in between. The warnings themselves do not stop the start.
    const std::string settingsFile = desktop::settingsPath();
    const desktop::SettingsText loaded = desktop::loadSettings(settingsFile);
    for (const auto& w : loaded.warnings) std::fprintf(stderr, "vardan: %s\n", w.c_str());
    // Shared ownership, because the callback below keeps its own reference while main goes on
    // reading the same object for the pace and the autosave switch.
    auto settings = std::make_shared<desktop::Settings>(loaded.settings);

    // The last of --fullscreen and --window counts.
    bool fullscreen = settings->fullscreen;
    // The saved setting is the starting value and the options are walked in order: "--window
    // --fullscreen" ends in full screen, and with neither option the setting stands.
    for (const auto& o : cl.options) {
        if (o.first == "--fullscreen") fullscreen = true;
        if (o.first == "--window") fullscreen = false;
    }

    // A joined player plays on the host's files: no game folder here.
    if (!joining && !enterGameFolder(cl.value("--folder"))) return 1;

    platform::SdlOptions options;
    options.fullscreen = fullscreen;
    // With --scale 2 and a saved scale of 3 the window gets 2; without the option it gets 3. A
    // saved 0 is passed on as it is, together with the saved window size.
    options.scale = scale ? scale : settings->scale;
    options.windowWidth = settings->windowWidth;
    options.windowHeight = settings->windowHeight;
    // --nosound can only turn sound off; leaving it out does not override a saved "off".
    options.sound = settings->sound && !cl.has("--nosound");
    options.volume = settings->volume;
    options.readableColours = settings->readableColours;
    options.hideCursorInFullScreen = false;  // the map answers to clicks
    options.windowClass = "vardanex";        // StartupWMClass of the desktop entry
    options.reportClicks = true;
    // What the player changes in the window is kept, and only that: what the
    // command line said for this start (--fullscreen, --scale, --nosound)
    // is not written back.
    options.onSettingsChanged = [settings, settingsFile, warned = false](const platform::WindowSettings& w) mutable {
        using Change = platform::WindowSettings::Change;
        // The change is tried on a copy, and the shared settings take it over only after a
        // successful save. They therefore match what was last loaded or saved, and a failed change
        // does not leak into the next one.
        desktop::Settings next = *settings;
        // Only the part named by `changed` is taken from the window. After a start with
        // --fullscreen, switching the sound writes the sound alone and leaves the saved
        // full-screen value as it was.
        if (w.changed == Change::FullScreen) next.fullscreen = w.fullscreen;
        if (w.changed == Change::Sound) next.sound = w.sound;
        if (w.changed == Change::Size) {
            next.windowWidth = w.windowWidth;
            next.windowHeight = w.windowHeight;
            next.scale = 0;  // the size the player made wins over a scale
        }
        // Nothing is written when the result equals what is stored: started with --fullscreen over
        // a saved "off", leaving full screen brings back the stored value.
        if (next == *settings) return;
        std::string error;
        if (desktop::saveSettings(settingsFile, next, error)) {
            *settings = next;
        } else if (!warned) {
            // The flag lives in the lambda itself, so a folder that cannot be written gives one
            // message and not one for each change; later saves are still attempted.
            std::fprintf(stderr, "vardan: settings not kept in %s: %s\n", settingsFile.c_str(), error.c_str());
            warned = true;
        }
    };

    // The order matters: destruction runs backwards, so hostMachine goes before the host and the
    // machine it was built on. Declared outside the try block, all three also outlive the console
    // and the game.
    std::unique_ptr<platform::Platform> machine;
    std::unique_ptr<net::Host> host;
    std::unique_ptr<net::HostPlatform> hostMachine;
    try {
        if (joining) {
            const net::Hello hello{seat, cl.operands[0], name};
            // playJoined gets this maker besides the first client, so it can build another with a
            // different Hello. The captures are references to main's locals, which live until
            // playJoined returns.
            const net::Connect connect = [&](const net::Hello& h) {
                return std::make_unique<net::Client>(address, port, h);
            };
            // Made before the window: if this throws, the message goes to the terminal and no
            // window has been opened.
            auto first = connect(hello);
            machine = platform::makeSdlPlatform("Vardanex", options);
            return net::playJoined(*machine, std::move(first), hello, connect);
        }
        if (hosting) {
            net::HostOptions ho;
            ho.address = address;
            ho.port = port;
            // The host has to exist before the window, whose title takes the port and the join
            // code from it.
            host = std::make_unique<net::Host>(ho);
        }
        // The host's window shows the join code in its title.
        machine = platform::makeSdlPlatform(host ? "Vardanex - host " + address + ":" + std::to_string(host->port()) +
                                                       ", join code " + host->code()
                                                 : std::string("Vardanex"),
                                            options);
        // A borrowed pointer to whichever platform the game runs on: the window itself, or the
        // hosting layer around it. The unique_ptrs above keep the ownership.
        platform::Platform* play = machine.get();
        if (hosting) {
            const net::RecordFile file = net::createRecord(cl.value("--record"));
            const std::string record = file.path;
            hostMachine = std::make_unique<net::HostPlatform>(*machine, *host, net::recordWriter(file.fd), record);
            // The test is for 0 or more, so --pace 0 overrides a saved pace of 10 instead of
            // falling back to it.
            hostMachine->setPace(std::chrono::seconds(pace >= 0 ? pace : settings->pace));
            play = hostMachine.get();
            std::printf("vardan: hosting at %s:%u with the join code %s\n"
                        "vardan: players join with: vardan --join %s:%u %s --seat N --name NAME\n"
                        "vardan: the game's keys go to %s\n",
                        address.c_str(), unsigned(host->port()), host->code().c_str(), address.c_str(),
                        unsigned(host->port()), host->code().c_str(), record.c_str());
            // Output to a pipe or a file is buffered; without the flush the join line could stay
            // unseen while the game is running.
            std::fflush(stdout);
        }
        Console console(*play);
        Game game(console);
        game.autosave = settings->autosave;
        // The inner block catches a fatal game error while the console still exists, so that the
        // message can be shown in the window; the outer handlers run after the console is gone.
        try {
            runProgram(game);
        } catch (const FatalError& error) {
            try {
                return reportFatal(console, error);
            } catch (const platform::ProgramStop&) {
                return 1;  // the window was closed on the error message
            }
        }
        return 0;
    } catch (const platform::ProgramStop&) {
        // The window was closed: the machine is switched off, nothing is saved.
        return 0;
    } catch (const platform::NoDisplay& e) {
        return fail(e.what());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
