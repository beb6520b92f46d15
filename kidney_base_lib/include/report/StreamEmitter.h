#ifndef KIDNEY_STREAM_EMITTER_H
#define KIDNEY_STREAM_EMITTER_H

#include <ctemplate/template_emitter.h>

#include <cstddef>
#include <ostream>
#include <string>

// An expansion written to a stream as it is made, through a buffer of its
// own (an expansion emits many small pieces).  Flush writes what is left;
// the destructor does not, so a failed expansion adds no further text.
class StreamEmitter : public ctemplate::ExpandEmitter {
public:
    explicit StreamEmitter(std::ostream& out);
    ~StreamEmitter() override;
    StreamEmitter(const StreamEmitter&) = delete;
    StreamEmitter& operator=(const StreamEmitter&) = delete;

    void Emit(char c) override;
    void Emit(const std::string& s) override;
    void Emit(const char* s) override;
    void Emit(const char* s, size_t length) override;

    void Flush();

private:
    std::ostream& out_;
    std::string buffer_;
};

#endif
