// A race of ours that goes through Qt: one thread writes the bytes of a QByteArray we own while another
// copies them through Qt's own constructor (whose memcpy runs inside the Qt library). Run under the
// thread sanitizer with the project's suppressions, it must be reported: the suppressions silence Qt's
// thread pool and GLib, never what Qt does with our data on our threads.
#include <QByteArray>

#include <cstring>
#include <thread>

int main() {
    QByteArray shared(4096, 'a');
    char* bytes = shared.data(); // detached once, before the threads: neither reallocates it
    std::thread writer([bytes] {
        for (int i = 0; i < 200; ++i)
            std::memset(bytes, 'a' + i % 26, 4096);
    });
    qsizetype seen = 0;
    std::thread reader([bytes, &seen] {
        for (int i = 0; i < 200; ++i)
            seen += QByteArray(bytes, 4096).count('a');
    });
    writer.join();
    reader.join();
    return seen >= 0 ? 0 : 1;
}
