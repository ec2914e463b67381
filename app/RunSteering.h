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

protected:
    ~RunSteering() = default;
};

}  // namespace ostrelle
