// A race of ours that goes through Qt: one thread writes the bytes of a QByteArray we own while another,
// with nothing ordering the two, has Qt move them (an insertion at the front, made by Qt's own memmove).
// Run under the thread sanitizer with the project's suppressions, it must be reported: the suppressions
// silence what Qt's thread pool and GLib do among their own threads, never what Qt does with our data on
// our threads.
#include <QByteArray>

#include <atomic>
#include <thread>

int main() {
    QByteArray shared(4096, 'a');
    shared.reserve(8192); // the insertion then moves the bytes in place
    char* bytes = shared.data();
    // Relaxed: it keeps the two steps apart in time without ordering them for the sanitizer, as a
    // forgotten lock would.
    std::atomic<bool> written{false};
    std::thread writer([bytes, &written] {
        for (int j = 0; j < 4096; ++j)
            bytes[j] = 'b';
        written.store(true, std::memory_order_relaxed);
    });
    std::thread owner([&shared, &written] {
        while (!written.load(std::memory_order_relaxed))
            std::this_thread::yield();
        shared.insert(0, 'x');
    });
    writer.join();
    owner.join();
    return shared.size() == 4097 ? 0 : 1;
}
