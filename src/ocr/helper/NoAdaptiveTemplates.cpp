// The index helper reads with Tesseract's LSTM engine only, yet every engine
// it loads still builds the legacy classifier's adaptive templates: an empty
// class, its integer templates and a share of a class pruner for each
// character the model knows. For Simplified Chinese, about 6,500 characters,
// that is 26 MB written once and never read again, more than half of what
// the helper holds at its peak, and no setting turns it off.
//
// This definition stands in for the library's own, which the library reaches
// through its procedure linkage table (the executable exports it, see
// CMakeLists.txt), so the classes are left out of the templates: they stay
// valid and empty, which is all the LSTM engine asks of them. What it costs:
// the destructor of the templates frees only the classes it holds, so the
// empty class records (about 2 MB) stay allocated until the helper exits a
// moment later. That is why only this short-lived helper does it, never the
// app, whose engines come and go.
//
// Where the library is built so that it calls its own copy directly, this
// one is simply unused and the helper holds the templates as before.

namespace tesseract {

struct ADAPT_TEMPLATES_STRUCT;
struct ADAPT_CLASS_STRUCT;

void AddAdaptedClass(ADAPT_TEMPLATES_STRUCT *, ADAPT_CLASS_STRUCT *, int) {}

} // namespace tesseract
