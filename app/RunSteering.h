#pragma once
// What a part that holds or ends a run asks of it: to stop at its next point,
// to hold at its next pause point, to go on. None waits; each is taken at
// once, whatever thread the run's worker is on. The scan and the clean
// answer it. Any thread.
namespace ostrelle {

class RunSteering {
public:
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The program quits: a stop, after which the run measures what it leaves
    // within a bound of this moment and takes no pauses of its own.
    virtual void stopForQuit() { stop(); }

protected:
    ~RunSteering() = default;
};

}  // namespace ostrelle
