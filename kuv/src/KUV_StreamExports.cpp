// The text-file and string streams, and the exports that make and delete every
// kind of stream. A creation export answers null when the stream cannot be had,
// and refuses a null path, file or text.
#include "KUV_Streams.h"
#include <cstring>
#include <new>
#include <vector>

namespace {
const char kNoFile[] = "FileInputStream. Cannot open file.";
const char kNoOutput[] = "FileOutputStream. Cannot open file.";

JInputStream* openIn(const char* path) {
    if (!path) kuvThrow<KUVIOException_Impl>(kNoFile);
    JPointer<JString> p(new JString(path));
    return kuvConvertIO([&] { return static_cast<JInputStream*>(new FileInputStream(p.get())); });
}

// An owned file read in blocks. The text reader looks at every token and seeks
// back before it; within a block that is no call on the file. Positions,
// reads, skips and the end of the file are those of the file itself.
class BlockFileInput : public virtual JInputStream {
public:
    // Takes a count of its own on the file, because openTextIn drops the one it holds once this
    // object is made.
    explicit BlockFileInput(JInputStream* file) : block(kBlock) { in.share(file); }

    int JRead() override {
        if (closed || (!inBlock() && !load())) return -1;
        return block[size_t(pos++ - start)];
    }
    // Fills across block borders and comes up short only when load finds nothing more. With bytes
    // 0 to 65535 in the block, pos 65530 and n 10, the first pass copies 6 bytes, and the second
    // loads from 65536 and copies 4. If the file ends after some bytes, their number is returned;
    // -1 means none at all.
    int JRead(unsigned char* b, int o, int n) override {
        if (!b) throw JNullPointerException("FileInputStream::JRead(uchar*,int,int). Buffer=NULL");
        if (n < 1) return 0;
        if (closed) return -1;
        int done = 0;
        while (done < n) {
            if (!inBlock() && !load()) break;
            int64_t k = start + int64_t(count) - pos;
            if (k > n - done) k = n - done;
            std::memcpy(b + o + done, block.data() + (pos - start), size_t(k));
            done += int(k);
            pos += k;
        }
        return done == 0 ? -1 : done;
    }
    int JSkip(int n) override {
        if (n == 0) return 0;
        if (closed) return -1;
        // The file stands where the last load left it, not at pos, so it must be moved before it
        // skips. The block is kept: if the new position still lies within it, the next read needs
        // no load.
        in->JSeek(long(pos));
        int k = in->JSkip(n);
        pos = in->JTell();
        return k;
    }
    int JAvailable() override {
        if (closed) return -1;
        in->JSeek(long(pos));
        return in->JAvailable();
    }
    void JClose() override {
        closed = true;
        count = 0;
        in->JClose();
    }
    // Remembers only a position, so the limit is ignored and JReset works at any distance. A mark
    // of -1 makes JReset do nothing.
    void JMark(int) override { mark = closed ? -1 : pos; }
    void JReset() override {
        if (mark >= 0 && !closed) pos = mark;
    }
    bool JMarkSupported() override { return in->JMarkSupported(); }
    bool JSeekSupported() override { return true; }
    void JSeek(long p) override {
        if (p < 0 || closed) {
            in->JSeek(p);   // the file's own refusal of a negative position
            return;
        }
        pos = p;
    }
    long JTell() override { return closed ? -1 : long(pos); }

private:
    static constexpr int kBlock = 64 * 1024;
    // Half open: with start 0 and count 100, position 99 is inside and 100 is not. A count of 0
    // holds no position, which is how an empty block is told.
    bool inBlock() const { return pos >= start && pos < start + int64_t(count); }
    bool load() {
        // Emptied first, so that if the seek or the read throws, old bytes are not served under
        // the new start.
        count = 0;
        start = pos;
        in->JSeek(long(pos));
        int got = in->JRead(block.data(), 0, kBlock);
        if (got <= 0) return false;
        count = size_t(got);
        return true;
    }
    JPointer<JInputStream> in;
    std::vector<unsigned char> block;
    int64_t start = 0, pos = 0, mark = -1;
    size_t count = 0;
    bool closed = false;
};

JInputStream* openTextIn(const char* path) {
    JPointer<JInputStream> file(openIn(path));
    return new BlockFileInput(file.get());
}

JOutputStream* openOut(const char* path, bool append) {
    if (!path) kuvThrow<KUVIOException_Impl>(kNoOutput);
    JPointer<JString> p(new JString(path));
    return kuvConvertIO([&] { return static_cast<JOutputStream*>(new FileOutputStream(p.get(), append)); });
}

JInputStream* borrowIn(FILE* f) {
    if (!f) kuvThrow<KUVIOException_Impl>(kNoFile);
    return new FileInputStream(f);
}

JOutputStream* borrowOut(FILE* f) {
    if (!f) kuvThrow<KUVIOException_Impl>(kNoOutput);
    return new FileOutputStream(f);
}

// Makes a stream over a byte stream it takes over; null when memory runs out.
template <class S, class B>
S* over(B* source) {
    // Drops the count that came with the source when the call ends, whether or not S was made, so
    // S must hold its own by then. The source is opened before the call, so an exception from
    // opening never meets the catch below.
    JPointer<B> hold(source);
    try {
        return new S(source);
    } catch (std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

// The local pointer gives up its count at the end, so the reader's own hold keeps the data input
// alive.
KUVTextInputStream_Impl::KUVTextInputStream_Impl(JInputStream* source) {
    JPointer<BinaryDataInput> d(new BinaryDataInput(source, 1));
    reader = new KUVASCIIInputStream_Impl(d.get());
}

// Keeps the caller's pointer and hands it back from getText, so the text must stay in place while
// that is used.
KUVStringInputStream_Impl::KUVStringInputStream_Impl(const char* t, int length) : text(t) {
    JPointer<StringReader> r(new StringReader(t, length));
    JPointer<BinaryDataInput> d(new BinaryDataInput(r.get(), 1));
    reader = new KUVASCIIInputStream_Impl(d.get());
}

KUVTextOutputStream_Impl::KUVTextOutputStream_Impl(JOutputStream* file) {
    JPointer<BinaryDataOutput> d(new BinaryDataOutput(file, 1));
    writer = new KUVASCIIOutputStream_Impl(d.get());
}

// The StringWriter stays a member beside the writer that feeds it, because getText reads it
// directly and close closes it rather than the writer.
KUVStringOutputStream_Impl::KUVStringOutputStream_Impl() : strings(new StringWriter()) {
    JPointer<BinaryDataOutput> d(new BinaryDataOutput(strings.get(), 1));
    writer = new KUVASCIIOutputStream_Impl(d.get());
}

KUVBinaryInputStream* CreateKUVBinaryInputStream(FILE* file) { return over<KUVBinaryInputStream_Impl>(borrowIn(file)); }
KUVBinaryInputStream* CreateKUVBinaryInputStream(const char* path) { return over<KUVBinaryInputStream_Impl>(openIn(path)); }
KUVBinaryOutputStream* CreateKUVBinaryOutputStream(FILE* file) {
    return over<KUVBinaryOutputStream_Impl>(borrowOut(file));
}
KUVBinaryOutputStream* CreateKUVBinaryOutputStream(const char* path) {
    return over<KUVBinaryOutputStream_Impl>(openOut(path, false));
}
KUVTextInputStream* CreateKUVTextInputStream(FILE* file) { return over<KUVTextInputStream_Impl>(borrowIn(file)); }
KUVTextInputStream* CreateKUVTextInputStream(const char* path) { return over<KUVTextInputStream_Impl>(openTextIn(path)); }
KUVTextOutputStream* CreateKUVTextOutputStream(FILE* file) { return over<KUVTextOutputStream_Impl>(borrowOut(file)); }
KUVTextOutputStream* CreateKUVTextOutputStream(const char* path, bool append) {
    return over<KUVTextOutputStream_Impl>(openOut(path, append));
}

KUVStringInputStream* CreateKUVStringInputStream(const char* text, int length) {
    // -1 is the one negative length let through to StringReader; 0 is refused whatever the text
    // holds.
    if (!text || length == 0 || length < -1) kuvThrow<KUVIOException_Impl>("General KUV exception.");
    return new (std::nothrow) KUVStringInputStream_Impl(text, length);
}

KUVStringOutputStream* CreateKUVStringOutputStream() { return new (std::nothrow) KUVStringOutputStream_Impl(); }

extern "C" void DeleteKUVInputStream(KUVInputStream* stream) {
    // Drops one count, so a stream on which others called addRef lives on until they release it.
    if (stream) stream->release();
}

extern "C" void DeleteKUVOutputStream(KUVOutputStream* stream) {
    if (stream) stream->release();
}
