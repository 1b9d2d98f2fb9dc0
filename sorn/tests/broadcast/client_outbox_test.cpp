#include "sorn/src/infrastructure/ws_broadcast/client_outbox.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_fanout.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
using sorn_lib::infrastructure::ws_broadcast::ClientOutbox;
using sorn_lib::infrastructure::ws_broadcast::make_signal_text;
using sorn_lib::infrastructure::ws_broadcast::SignalFanout;
using sorn_lib::infrastructure::ws_broadcast::SignalText;
using Texts = std::vector<std::string>;

Texts texts_of(const ClientOutbox::Batch& batch) {
  Texts out;
  for (const auto& text : batch.texts) out.push_back(*text);
  return out;
}

// Runs the context until the outbox answers; nullopt when it is still
// waiting.
std::optional<ClientOutbox::Batch> next_batch(asio::io_context& io, ClientOutbox& outbox,
                                              std::size_t max_texts = 32) {
  std::optional<ClientOutbox::Batch> out;
  asio::co_spawn(io, outbox.next(max_texts), [&](std::exception_ptr e, ClientOutbox::Batch batch) {
    if (!e) out = std::move(batch);
  });
  io.restart();
  io.poll();
  return out;
}

TEST(ClientOutbox, TextsThatWaitedTogetherAreTakenTogetherInOrder) {
  asio::io_context io;
  ClientOutbox outbox(io.get_executor());
  outbox.push(make_signal_text("a"));
  outbox.push(make_signal_text("b"));
  const std::array pair{make_signal_text("list"), make_signal_text("balance")};
  outbox.push(pair);
  auto batch = next_batch(io, outbox);
  ASSERT_TRUE(batch);
  EXPECT_EQ(texts_of(*batch), (Texts{"a", "b", "list", "balance"}));
  EXPECT_EQ(batch->skipped, 0u);
  outbox.written();

  // At most the asked number per batch; the rest follows in order.
  for (int i = 0; i < 5; ++i) outbox.push(make_signal_text(std::to_string(i)));
  EXPECT_EQ(texts_of(*next_batch(io, outbox, 3)), (Texts{"0", "1", "2"}));
  outbox.written();
  EXPECT_EQ(texts_of(*next_batch(io, outbox, 3)), (Texts{"3", "4"}));
}

// A writer waiting on an empty outbox is woken by the next push.
TEST(ClientOutbox, AWaitingWriterIsWokenByAPush) {
  asio::io_context io;
  ClientOutbox outbox(io.get_executor());
  std::optional<ClientOutbox::Batch> got;
  asio::co_spawn(io, outbox.next(32), [&](std::exception_ptr, ClientOutbox::Batch b) { got = std::move(b); });
  io.poll();
  EXPECT_FALSE(got);
  outbox.push(make_signal_text("late"));
  io.restart();
  io.poll();
  ASSERT_TRUE(got);
  EXPECT_EQ(texts_of(*got), Texts{"late"});
}

// Up to the capacity waits, the write under way included; beyond it the
// oldest queued texts go and the next batch says how many.
TEST(ClientOutbox, AClientFallingBehindLosesTheOldestAndIsToldHowMany) {
  asio::io_context io;
  ClientOutbox outbox(io.get_executor(), 8);
  for (int i = 0; i < 11; ++i) outbox.push(make_signal_text(std::to_string(i)));
  auto first = next_batch(io, outbox, 4);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->skipped, 3u);
  EXPECT_EQ(texts_of(*first), (Texts{"3", "4", "5", "6"}));

  // Four in the write, four queued: two more push two queued ones out.
  outbox.push(make_signal_text("11"));
  outbox.push(make_signal_text("12"));
  outbox.written();
  auto second = next_batch(io, outbox);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->skipped, 2u);
  EXPECT_EQ(texts_of(*second), (Texts{"9", "10", "11", "12"}));
}

TEST(ClientOutbox, StopGoesBeforeQueuedTextsAndEndReleasesEveryWait) {
  asio::io_context io;
  ClientOutbox outbox(io.get_executor());
  std::optional<bool> stopped;
  asio::co_spawn(io, outbox.stopped(), [&](std::exception_ptr, bool s) { stopped = s; });
  io.poll();
  EXPECT_FALSE(stopped);

  outbox.push(make_signal_text("queued"));
  outbox.stop();
  outbox.push(make_signal_text("after the stop"));
  auto batch = next_batch(io, outbox);
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->stop);
  EXPECT_TRUE(batch->texts.empty());
  EXPECT_EQ(stopped, true);

  ClientOutbox ending(io.get_executor());
  std::optional<bool> ending_stopped;
  std::optional<ClientOutbox::Batch> ending_batch;
  asio::co_spawn(io, ending.stopped(), [&](std::exception_ptr, bool s) { ending_stopped = s; });
  asio::co_spawn(io, ending.next(32), [&](std::exception_ptr, ClientOutbox::Batch b) { ending_batch = std::move(b); });
  io.restart();
  io.poll();
  ending.end();
  io.restart();
  io.poll();
  EXPECT_EQ(ending_stopped, false);
  ASSERT_TRUE(ending_batch);
  EXPECT_TRUE(ending_batch->ended);
}

// A cancelled wait comes back as a value: no exception, and nothing taken.
TEST(ClientOutbox, ACancelledWaitIsReportedAsEnded) {
  asio::io_context io;
  ClientOutbox outbox(io.get_executor());
  asio::cancellation_signal cancel;
  std::exception_ptr error;
  std::optional<ClientOutbox::Batch> got;
  asio::co_spawn(io, outbox.next(32),
                 asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, ClientOutbox::Batch b) {
                   error = e;
                   got = std::move(b);
                 }));
  io.poll();
  cancel.emit(asio::cancellation_type::terminal);
  io.restart();
  io.poll();
  EXPECT_FALSE(error);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->ended);

  outbox.push(make_signal_text("kept"));
  EXPECT_EQ(texts_of(*next_batch(io, outbox)), Texts{"kept"});
}

// Every joined outbox gets every text; one that left gets nothing more;
// stopping a run stops its clients, also one that joins afterwards, and
// leaves a later run's clients alone.
TEST(SignalFanout, FeedsEveryJoinedOutboxAndStopsByRun) {
  asio::io_context io;
  SignalFanout fanout;
  const auto first_run = fanout.begin_run();
  auto a = std::make_shared<ClientOutbox>(io.get_executor());
  auto b = std::make_shared<ClientOutbox>(io.get_executor());
  fanout.join(first_run, a);
  fanout.join(first_run, b);
  fanout.send(make_signal_text("both"));
  fanout.leave(*b);
  fanout.send(make_signal_text("only a"));
  EXPECT_EQ(texts_of(*next_batch(io, *a)), (Texts{"both", "only a"}));
  EXPECT_EQ(texts_of(*next_batch(io, *b)), Texts{"both"});

  const auto second_run = fanout.begin_run();
  auto c = std::make_shared<ClientOutbox>(io.get_executor());
  fanout.join(second_run, c);
  fanout.stop_run(first_run);
  auto late = std::make_shared<ClientOutbox>(io.get_executor());
  fanout.join(first_run, late);
  EXPECT_TRUE(next_batch(io, *a)->stop);
  EXPECT_TRUE(next_batch(io, *late)->stop);
  fanout.send(make_signal_text("to c"));
  auto batch = next_batch(io, *c);
  ASSERT_TRUE(batch);
  EXPECT_FALSE(batch->stop);
  EXPECT_EQ(texts_of(*batch), Texts{"to c"});
}

}  // namespace
