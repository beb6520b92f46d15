#ifndef KIDNEY_INPUT_HANDLER_H
#define KIDNEY_INPUT_HANDLER_H

// Something that reads its input on request.
class InputHandler {
public:
    InputHandler() = default;
    virtual ~InputHandler() = default;
    InputHandler(const InputHandler&) = delete;
    InputHandler& operator=(const InputHandler&) = delete;

    virtual void Read() = 0;
};

#endif
