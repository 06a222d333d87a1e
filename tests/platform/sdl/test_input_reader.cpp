// The reader thread of redirected input: one read when asked, the callback when it is done,
// nothing read before it is asked for, and a stop while it waits on a silent pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/sdl/input_reader.hpp"

namespace zumplek {
namespace {

using namespace std::chrono_literals;

class InputReaderTest : public ::testing::Test {
protected:
    InputReaderTest() {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        read_end_ = ends[0];
        write_end_ = ends[1];
    }
    ~InputReaderTest() override {
        if (write_end_ >= 0) ::close(write_end_);
        ::close(read_end_);
    }
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(write_end_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void close_writing() {
        ::close(write_end_);
        write_end_ = -1;
    }
    // Waits for the reader's callback; false when it did not come within a while.
    bool ready_within(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        const bool came = signalled_.wait_for(lock, limit, [this] { return readies_ > 0; });
        readies_ = 0;
        return came;
    }
    void ready() {
        {
            std::lock_guard lock(mutex_);
            ++readies_;
        }
        signalled_.notify_one();
    }

    int read_end_ = -1;
    int write_end_ = -1;
    std::mutex mutex_;
    std::condition_variable signalled_;
    int readies_ = 0;
};

std::string text_of(const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

TEST_F(InputReaderTest, ReadsOnlyWhenAskedAndTellsWhenDone) {
    InputReader reader(read_end_, [this] { ready(); });
    write("Anna\n");
    EXPECT_FALSE(ready_within(50ms)) << "nothing is read before it is asked for";
    EXPECT_EQ(reader.take(), std::nullopt);

    reader.request();
    reader.request();  // one read at a time
    ASSERT_TRUE(ready_within(5s));
    EXPECT_EQ(text_of(reader.take()), "Anna\n");
    EXPECT_EQ(reader.take(), std::nullopt);

    write("k\n");
    close_writing();
    reader.request();
    ASSERT_TRUE(ready_within(5s));
    EXPECT_EQ(text_of(reader.take()), "k\n");
    reader.request();
    ASSERT_TRUE(ready_within(5s));
    EXPECT_EQ(text_of(reader.take()), "") << "the end of the input: no bytes";
}

TEST_F(InputReaderTest, StopsWhileItWaitsOnASilentPipe) {
    {
        InputReader reader(read_end_, [this] { ready(); });
        reader.request();
        EXPECT_FALSE(ready_within(50ms));
    }  // the destructor must not hang in the read
    EXPECT_FALSE(ready_within(10ms));
}

}  // namespace
}  // namespace zumplek
