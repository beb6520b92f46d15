#ifndef KIDNEY_TEXT_BLOCKS_H
#define KIDNEY_TEXT_BLOCKS_H

#include <ctemplate/template_emitter.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// An expansion's text gathered in blocks, so that a text of gigabytes is
// never copied into a larger buffer while it grows; AppendTo copies it into
// its destination once, at its final size.
//
// A text emitted in one piece that equals one of the marks is not kept: it
// leaves a place that another text can fill (Fill), in the order the places
// were met.
class TextBlocks : public ctemplate::ExpandEmitter {
public:
    explicit TextBlocks(std::vector<std::string> marks = {});
    ~TextBlocks() override;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    void Emit(char c) override;
    void Emit(const std::string& s) override;
    void Emit(const char* s) override;
    void Emit(const char* s, size_t length) override;

    // The index of the mark of every place, in the order met.
    std::vector<int> Places() const;
    // The text of the place-th place met.
    void Fill(size_t place, std::unique_ptr<TextBlocks> text);

    // The length of the text with the places filled.
    size_t Size() const;
    // Appends the text, places filled, to output and releases the blocks.
    void AppendTo(std::string& output);
    // Writes the text to out in order, releasing the blocks, and calls
    // atPlace with the mark's index where a place was left unfilled.
    void WriteTo(std::ostream& out, const std::function<void(int mark)>& atPlace);

private:
    struct Piece {
        std::string text;
        int mark = -1;
        std::unique_ptr<TextBlocks> filling;
    };

    // Hands every text, places filled, to write in order, releasing the
    // blocks, and calls atPlace with the mark's index of an unfilled place.
    void Drain(const std::function<void(const std::string& text)>& write, const std::function<void(int mark)>& atPlace);

    std::vector<std::string> marks_;
    std::vector<Piece> pieces_;
    size_t blockSize_ = 2048;
    size_t size_ = 0;
};

#endif
