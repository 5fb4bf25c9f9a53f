#pragma once
// HTML from a vellum syntax tree, for the Markdown benchmark only: the peers it runs beside
// (cmark, md4c) end in HTML, so vellum's run ends there too and the three do the same work
// from UTF-8 bytes to UTF-8 HTML. The markup is plain (one element per node, text escaped);
// the app itself never makes HTML, its views render the tree.
#include "vellum/plusparse/ast.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace bench {

// A byte buffer that grows by a quarter (never doubles), so that its spare capacity stays
// small beside the output; the peers' buffers in the benchmark use it too.
class OutBuffer {
 public:
  explicit OutBuffer(size_t expected = 0) { reserve(expected); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;
  ~OutBuffer() { std::free(m_data); }

  void append(const char* s, size_t n) {
    if (size_ + n > m_capacity) grow(size_ + n);
    std::memcpy(m_data + size_, s, n);
    size_ += n;
  }
  void append(const char* s) { append(s, std::strlen(s)); }
  void push(char c) {
    if (size_ == m_capacity) grow(size_ + 1);
    m_data[size_++] = c;
  }
  // Room for n more bytes written through tail().
  char* tail(size_t n) {
    if (size_ + n > m_capacity) grow(size_ + n);
    return m_data + size_;
  }
  void commit(size_t n) { size_ += n; }
  size_t size() const { return size_; }
  const char* data() const { return m_data; }

 private:
  void reserve(size_t n);
  void grow(size_t need);
  char* m_data = nullptr;
  size_t size_ = 0, m_capacity = 0;
};

// Appends the HTML of the document; returns how many elements it wrote.
size_t writeHtml(const vellum::MdDocument& doc, OutBuffer& out);

}  // namespace bench
