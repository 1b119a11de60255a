#pragma once
// What asks a worker pool to stop: the stop signals of the command line, or the dialog's Abort.
// The pool polls WakeFd beside its workers and reads the request after each wake.

class CStopSource {
public:
    virtual ~CStopSource() = default;
    // The signal to hand to the running workers (SIGINT or SIGTERM) once a stop is asked; 0
    // while none is. Any thread.
    virtual int StopRequested() const = 0;
    // How many times a stop was asked (2 or more: end the running documents at once).
    virtual int StopCount() const = 0;
    // Read end of a pipe that becomes readable when a stop is asked (non-blocking).
    virtual int WakeFd() const = 0;
    // Empties the wake pipe.
    virtual void DrainWake() const = 0;
    // In a forked worker: lets go of what belongs to the coordinator.
    virtual void CloseInChild() = 0;
};
