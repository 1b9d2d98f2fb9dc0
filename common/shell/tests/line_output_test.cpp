// Driver output: events that pile up in one loop turn leave in one write and
// one flush, whole and in order, also with several writers and loop threads;
// what is still queued when the loop stops is written at exit.
#include "common/shell/driver_event_sink.hpp"
#include "common/shell/line_output.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using namespace sorn::shell;

namespace {

// Keeps the text and counts how often the stream hands it over and flushes.
class CountingBuffer : public std::streambuf {
 public:
  std::string text;
  int writes = 0;
  int flushes = 0;

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    ++writes;
    text.append(data, static_cast<std::size_t>(size));
    return size;
  }
  int_type overflow(int_type c) override {
    ++writes;
    if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
    return c;
  }
  int sync() override {
    ++flushes;
    return 0;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string event_line(int n) { return "{\"event\":\"tick\",\"payload\":" + std::to_string(n) + "}"; }

}  // namespace

TEST(LineOutput, EventsReadyInOneTurnLeaveInOneWriteAndFlush) {
  CountingBuffer buffer;
  std::ostream stream(&buffer);
  asio::io_context io;
  auto out = std::make_shared<LineOutput>(stream, io.get_executor());
  DriverEventSink events(out);
  asio::post(io, [&] {
    for (int n = 0; n < 1000; ++n) events.emit("tick", std::to_string(n));
  });
  io.run();

  std::vector<std::string> expected;
  for (int n = 0; n < 1000; ++n) expected.push_back(event_line(n));
  EXPECT_EQ(lines_of(buffer.text), expected);
  EXPECT_EQ(buffer.writes, 1);
  EXPECT_EQ(buffer.flushes, 1);
}

TEST(LineOutput, SeveralWritersAndLoopThreadsKeepEachWritersOrder) {
  std::ostringstream text;
  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  std::vector<std::thread> loop;
  for (int i = 0; i < 3; ++i) loop.emplace_back([&] { io.run(); });
  constexpr int kWriters = 4;
  constexpr int kLines = 2000;
  {
    LineOutput out(text, io.get_executor());
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.emplace_back([&out, w] {
        for (int n = 0; n < kLines; ++n) out.write(std::to_string(w) + " " + std::to_string(n));
      });
    for (auto& writer : writers) writer.join();
    guard.reset();
    for (auto& thread : loop) thread.join();
  }

  std::vector<int> next(kWriters, 0);
  std::size_t count = 0;
  for (const std::string& line : lines_of(text.str())) {
    int w = -1, n = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &w, &n), 2) << line;
    ASSERT_TRUE(w >= 0 && w < kWriters) << line;
    ASSERT_EQ(n, next[w]) << "writer " << w << " out of order";
    ++next[w];
    ++count;
  }
  EXPECT_EQ(count, std::size_t{kWriters * kLines});
}

TEST(LineOutput, WhatTheStoppedLoopDidNotWriteIsWrittenAtExit) {
  std::ostringstream text;
  asio::io_context io;  // never run: the program is on its way out
  {
    LineOutput out(text, io.get_executor());
    out.write("first");
    out.flush();
    EXPECT_EQ(text.str(), "first\n");
    out.write("second");
    out.write("third");
  }
  EXPECT_EQ(text.str(), "first\nsecond\nthird\n");
  io.run();  // the queued drain finds nothing left and touches nothing
  EXPECT_EQ(text.str(), "first\nsecond\nthird\n");
}
