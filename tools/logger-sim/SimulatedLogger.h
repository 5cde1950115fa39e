#ifndef SIMULATEDLOGGER_H
#define SIMULATEDLOGGER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A GPS logger on a pseudo-terminal. The program under test opens
// devicePath() as it would the logger's serial port; the logger answers the
// line protocol on a thread of its own and records everything it receives.
//
// Like a real device it only understands a command sent at the right line
// speed, which it reads from the terminal settings when the line arrives:
// "#ver\n", the first "#down\n" and "#erase\n" at 4800 baud; the second
// "#down\n" (after "#connect" was sent) and firmware lines at 115200 baud.
// Anything else is recorded and left unanswered.
//
// A firmware upgrade starts with a line at 115200 baud that is not one of the
// "#" commands; from then on every line at 115200 baud is a firmware line,
// until the upgrade ends ("@lcomplete" or "@lerror" sent) or a line arrives
// at another speed. Each upgrade counts its lines from 1.
//
// Every accessor is thread-safe.
class SimulatedLogger
{
public:
    // One received line, its "\n" included; the line speed in baud the
    // program had set when it arrived (0 for a speed outside the standard
    // rates); whether the logger answered it.
    struct Command
    {
        std::string text;
        unsigned baud;
        bool answered;
    };

    // Opens a raw pty pair and keeps a slave descriptor open, so the line
    // never hangs up when the program closes its port. Answers at once.
    // Throws std::runtime_error if no pty can be had.
    SimulatedLogger();
    ~SimulatedLogger();

    SimulatedLogger(const SimulatedLogger &) = delete;
    SimulatedLogger &operator=(const SimulatedLogger &) = delete;

    // The path the program opens.
    std::string devicePath() const;

    // "#ver\n" is answered with "#Ver:" + version and "#mem:" + memory text,
    // each + "\r\n". The memory text is "<free>KB x <total>KB".
    // Each of the three setters drops replies set by setVersionReplies().
    void setVersion(const std::string &version);        // default "V2.0"
    void setMemory(int freeKb, int totalKb);            // default 1536, 2048
    void setMemoryText(const std::string &memText);     // raw text after "#mem:"
    // Replaces the reply to "#ver\n" wholesale; each line is sent + "\r\n".
    void setVersionReplies(const std::vector<std::string> &lines);

    // "#down\n" at 4800 -> "#connect"; then "#down\n" at 115200 ->
    // "#download" + hex count, each NMEA line, "#downcomplete" (all + "\r\n").
    void setDownloadLines(const std::vector<std::string> &lines);
    // Overrides the announced count; by default it is the bytes of the data
    // lines on the wire (with their "\r\n") / 255, rounded up, lower-case hex.
    void setDownloadCountHex(const std::string &hex);
    // How fast the download goes out, from "#download" to "#downcomplete":
    // 0 (the default) as fast as the line takes it, else that many bytes a
    // second, spread evenly as a serial line would carry them (115200 baud
    // carries 11520).
    void setDownloadPace(unsigned bytesPerSecond);
    // Bare line feeds that follow the data lines of every download, before
    // "#downcomplete" (0, the default: none). They count as data bytes, for
    // the announced count and the cues below. Made a slice at a time as the
    // line takes them, so a flood of any length costs no memory here.
    void setDownloadLineFeeds(unsigned long long count);
    // Hangs up (as hangUp() does) in the middle of the next download, once
    // that many bytes of its data lines have gone out and the program has
    // read them; a negative count (the default) never does. The program's
    // port sees the line hang up: a read under way may fail, later reads
    // get nothing.
    void setHangUpAfterDataBytes(long long bytes);
    // Stops the next download after that many bytes of its data lines and
    // sends nothing more, the line staying up: a logger that died in the
    // middle without the line noticing. Negative (the default): never.
    void setStopAfterDataBytes(long long bytes);
    // Gives the next download up after that many bytes of its data lines
    // and sends "#connect" instead, as if the first "#down\n" had just come;
    // the "#down\n" at 115200 that follows gets the whole download again,
    // from its "#download" on: a logger that started its transfer over.
    // Setting any of the three cues drops the others.
    void setRestartAfterDataBytes(long long bytes);
    // True once the master has been closed, by hangUp() or on cue.
    bool isHungUp() const;

    // "#erase\n" at 4800 -> "#StartErase", then after eraseMs "#erasecomplete";
    // a negative time: the erase never completes. An erase it answers
    // empties the memory at once: the download lines go, and the memory
    // figures show all of it free (a text set by setMemoryText() and the
    // replies of setVersionReplies() stay as they were set).
    void setEraseMs(int ms);                            // default 500

    // Firmware lines are answered "@LReady" (first) and "@lok" (each further
    // one). The Intel HEX end record, ":00000001FF" with its line end, gets
    // "@lcomplete": the logger has the whole image. setFirmwareCompleteAfter(n)
    // gives "@lcomplete" to the n-th line (1-based) of an upgrade instead,
    // whatever it holds, and 0 to no line at all; completeAtEndRecord (the
    // default) goes back to the end record. The n-th line of
    // setFirmwareErrorAt(n) gets "@lerror"; 0 (the default) = none.
    static constexpr int completeAtEndRecord = -1;
    void setFirmwareErrorAt(int n);
    void setFirmwareCompleteAfter(int n);
    // The reply to each line of an upgrade in turn ("@LReady", "@lok", ...;
    // "@lerror" and "@lcomplete" end it); lines beyond the list get the
    // replies above. The error and the completion above win where they fall.
    void setFirmwareReplies(const std::vector<std::string> &replies);
    // A firmware line sent without a line feed (the last line of a file that
    // does not end in one) is taken as a line once nothing more arrives for
    // firmwareLineGapMs, as the program then waits for its reply.
    static constexpr int firmwareLineGapMs = 100;

    // Receive and record, answer nothing. May be switched at any time.
    void setSilent(bool silent);
    // While held, the replies wait unsent, in order, until released: a
    // logger that takes as long to answer as the test wants. Commands are
    // still received, recorded and answered.
    void holdReplies(bool hold);
    // Receive and record these commands (exact text, "\n" included, e.g.
    // "#erase\n"), answer nothing to them; all others as usual. Replaces the
    // list set before; an empty list answers everything.
    void setUnanswered(const std::vector<std::string> &commands);

    // Forgets whatever it was about to send, a download on its way or one
    // stopped on cue included, as a logger switched off and on again; the
    // line stays up and later commands are answered as usual.
    void startOver();

    // Closes the master: the program's port sees a hung-up line, and the
    // logger answers and sends nothing from then on. Returns once closed.
    void hangUp();

    // Send text + "\r\n", or bytes as given, now (queued behind whatever the
    // logger is already sending).
    void sendLine(const std::string &text);
    void sendRaw(const std::string &bytes);
    // Send that many bare line feeds now, as fast as the line takes them,
    // made a slice at a time like those of setDownloadLineFeeds(); what is
    // sent later waits behind them.
    void sendLineFeeds(unsigned long long count);

    std::vector<Command> commands() const;
    std::string received() const;                       // every byte so far
    // The bytes of the firmware lines taken so far, in order, over all
    // upgrades (a silent logger takes none).
    std::string firmwareReceived() const;
    // The line speed in baud the program has set now (0: none of the rates).
    unsigned lineBaud() const;
    // True once at least count commands have arrived.
    bool waitForCommands(std::size_t count, int timeoutMs) const;
    // True once the logger has received and recorded every byte that the
    // program has written so far, its commands answered or queued as usual
    // (a line without its line feed stays half received); at once after a
    // hang-up. A write is on the line when the program's write call
    // returns, so what it wrote before this call is on record after it.
    // Exact: the logger's reads and this look at the line take turns.
    bool waitUntilRead(int timeoutMs) const;
    // The same for every logger alive in this process, one after the other
    // within the one time-out.
    static bool waitUntilAllHaveRead(int timeoutMs);
    // Forgets received bytes, firmware bytes and commands (a line half
    // received stays).
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#endif // SIMULATEDLOGGER_H
