// A replay exported as a picture: an animated GIF that shows what the
// window shows, frame for frame and for as long, and a PNG of the last
// screen. The GIFs are read back by a reader of the tests' own. The build's
// own encoders make them: giflib's and libpng's on Linux, the Windows
// build's under wine.

#include "machines/export/replay_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/session.h"
#include "machines/export/export_machine.h"
#include "machines/export/picture.h"
#include "machines/export/png_encoder.h"
#include "machines/export/timeline.h"
#include "console/recording.h"
#include "console/render/renderer.h"
#include "game/game.h"
#include "build_encoders.h"
#include "gif_reader.h"
#include "test_console.h"

namespace vx {
namespace {

using exporter::ExportRequest;
using exporter::ExportResult;
using exporter::Picture;
using exporter::PictureFormat;
using render::kFrameHeight;
using render::kFrameWidth;

constexpr std::int64_t kSecond = 1'000'000'000;

// --- made-up sessions: screens drawn as recorded keys come ---

// A run of `count` full blocks from (row, col) in colour `fg` (16 and up
// blink); fg -1 paints them black on black, erasing them.
struct Blocks {
  int row, col, fg, count;
};
struct Step {
  std::int64_t at_ns;  // when the key that draws it comes
  std::vector<Blocks> draw;
};

void draw(Console& con, const std::vector<Blocks>& runs) {
  for (const Blocks& b : runs) {
    con.set_color(b.fg < 0 ? 0 : b.fg, 0);
    con.locate(b.row, b.col);
    con.print_text(std::string(std::size_t(b.count), b.fg < 0 ? ' ' : '\xDB'), false);
  }
}

// A block in the top left corner, then each step drawn once its key has
// come. Each key is waited for (one wait of the door) and read (another).
void play_steps(Console& con, const std::vector<Step>& steps) {
  con.set_color(7, 0);
  con.clear_screen();
  draw(con, {{1, 1, 7, 1}});
  for (const Step& s : steps) {
    con.wait_key();
    con.poll_key();
    draw(con, s.draw);
  }
}

Recording recording_of(const std::vector<Step>& steps) {
  Recording r;
  r.seed = 1;
  r.has_seed = true;
  std::uint64_t wait = 1;
  for (const Step& s : steps) {
    r.keys.push_back({wait, 0, s.at_ns, KeyBytes("x")});
    wait += 2;
  }
  r.ended = true;
  return r;
}

struct Exported {
  bool ok = false;
  std::string error;
  std::string bytes;
  ExportResult result;
};

// Exports `recording` as the program does: each run a session of its
// replay, which no one watches, over the export's machine.
bool export_session(const Recording& recording, const ExportRequest& request, const exporter::Play& play,
                    const exporter::ByteSink& sink, std::string& error, ExportResult* result = nullptr) {
  std::optional<Session> session;
  const auto open = [&](Machine& machine) -> exporter::Replaying {
    SessionPlan plan;
    plan.replay = recording;
    plan.replay_watched = false;
    session.emplace(machine, std::move(plan));
    return {session->console(), *session->replay()};
  };
  return exporter::export_replay(recording, request, testing::build_encoders(), open, play, sink, error, result);
}

Exported export_of(const Recording& recording, const exporter::Play& play, ExportRequest request = {}) {
  Exported out;
  out.ok = export_session(
      recording, request, play,
      [&](std::string_view bytes) {
        out.bytes += bytes;
        return true;
      },
      out.error, &out.result);
  return out;
}

// The pixel rectangle of `cols` cells from (row, col).
gif::Frame cells(int row, int col, int cols, int delay_cs) {
  gif::Frame f;
  f.x = (col - 1) * render::kCellWidth;
  f.y = (row - 1) * render::kCellHeight;
  f.w = cols * render::kCellWidth;
  f.h = render::kCellHeight;
  f.delay_cs = delay_cs;
  return f;
}
gif::Frame whole(int delay_cs) { return {delay_cs, 0, false, false, false, false, 0, 0, kFrameWidth, kFrameHeight, {}}; }
gif::Frame rect(int x, int y, int w, int h, int delay_cs) { return {delay_cs, 0, false, false, false, false, x, y, w, h, {}}; }

TEST(ReplayExport, MadeUpSessionsGiveTheirFramesEachForAsLongAsItIsOnView) {
  const std::int64_t ms = kSecond / 1000;
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<gif::Frame> frames;  // rectangles and delays
  } cases[] = {
      // Text blinks 16/70 s shown and 16/70 s hidden, from time 0 on: it
      // flips at 80/70 s, 96/70 s, ... and each flip is a frame.
      {"a blinking run, then a still one beside it",
       {{1 * kSecond, {{5, 10, 16 + 14, 5}}}, {2 * kSecond, {{10, 1, 12, 3}}}, {2500 * ms, {}}},
       {whole(100), cells(5, 10, 5, 14), cells(5, 10, 5, 23), cells(5, 10, 5, 23), cells(5, 10, 5, 23),
        cells(5, 10, 5, 17), cells(10, 1, 3, 6), cells(5, 10, 5, 23), cells(5, 10, 5, 21)}},
      // Shown at 1.005 s (100.5 hundredths, rounded up) and covered at
      // 1.0217 s: on view for less than two hundredths, it is left out.
      {"a picture on view for a moment is left out",
       {{1005 * ms, {{3, 3, 10, 1}}}, {1021700 * kSecond / 1'000'000, {{3, 20, 11, 1}}}, {2 * kSecond, {}}},
       {whole(102), rect(18, 32, 162, 16, 98)}},
      {"a picture that comes and goes at once leaves no frame",
       {{1005 * ms, {{3, 3, 10, 1}}}, {1021700 * kSecond / 1'000'000, {{3, 3, -1, 1}}}, {2 * kSecond, {}}},
       {whole(200)}},
      // A GIF's delay holds at most 655.35 s: frames that change nothing
      // carry the rest. The last screen came with the last key.
      {"a frame longer than one delay holds",
       {{700 * kSecond, {{2, 2, 9, 1}}}},
       {whole(65535), rect(0, 0, 1, 1, 70000 - 65535), cells(2, 2, 1, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exported e = export_of(recording_of(c.steps), [&](Console& con) { play_steps(con, c.steps); });
    ASSERT_TRUE(e.ok) << e.error;
    const gif::File file = gif::read(e.bytes);
    ASSERT_EQ(file.frames.size(), c.frames.size());
    int total = 0;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const gif::Frame& got = file.frames[i];
      const gif::Frame& want = c.frames[i];
      EXPECT_EQ(got.delay_cs, want.delay_cs);
      EXPECT_EQ((std::vector<int>{got.x, got.y, got.w, got.h}), (std::vector<int>{want.x, want.y, want.w, want.h}));
      total += got.delay_cs;
    }
    EXPECT_EQ(total, exporter::centiseconds(c.steps.back().at_ns)) << "the frames last as long as the session";
    EXPECT_EQ(e.result.frames, static_cast<int>(c.frames.size()));
  }
}

TEST(ReplayExport, ASessionTooLongToExportIsRefused) {
  // Its last key comes past the limit: refused before anything is written.
  const std::vector<Step> late = {{exporter::ExportMachine::kLongestNanos + kSecond, {}}};
  Exported e = export_of(recording_of(late), [&](Console& con) { play_steps(con, late); });
  EXPECT_FALSE(e.ok);
  EXPECT_NE(e.error.find("too long"), std::string::npos) << e.error;
  EXPECT_TRUE(e.bytes.empty());
  // A program that pauses past the limit after its keys is stopped there.
  e = export_of(recording_of({}), [](Console& con) { con.delay_seconds(4 * 3600.0); });
  EXPECT_FALSE(e.ok);
  EXPECT_NE(e.error.find("too long"), std::string::npos) << e.error;
}

// --- the recorded games of this folder ---

Recording recorded(const std::string& name) {
  std::ifstream in(std::filesystem::path(VX_REPLAY_DIR) / (name + ".vxr"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Recording r;
  std::string error;
  EXPECT_TRUE(parse_recording(text.str(), r, error)) << error;
  return r;
}

void play_game(Console& con) {
  Game game(con);
  run_program(game);
}

// Whatever makes a replay impossible to export is found before a frame is
// drawn: nothing is written, no progress is told, and the line says why.
TEST(ReplayExport, WhatCannotBeExportedIsRefusedBeforeAnyFrame) {
  // Text that blinks for as long as the program pauses: every flip would
  // be a frame to draw.
  const auto blink_then_pause = [](double seconds) {
    return [seconds](Console& con) {
      draw(con, {{12, 30, 16 + 14, 20}});
      con.delay_seconds(seconds);
    };
  };
  const std::vector<Step> steps = {{1 * kSecond, {{5, 10, 7, 5}}}, {2500 * kSecond / 1000, {}}};
  const auto stepped = [&](Console& con) { play_steps(con, steps); };
  ExportRequest from_past_end;
  from_past_end.from_ns = 3 * kSecond;
  ExportRequest from_play;
  from_play.from_play = true;
  ExportRequest from_play_to;
  from_play_to.from_play = true;
  from_play_to.to_ns = 10 * kSecond;
  const struct Case {
    const char* name;
    Recording recording;
    exporter::Play play;
    ExportRequest request;
    const char* error;
  } cases[] = {
      {"a pause past the limit, blinking all along", recording_of({}), blink_then_pause(4 * 3600.0), {},
       "it runs longer than 3 hours, too long to export"},
      {"a start past the end", recording_of(steps), stepped, from_past_end, "--from 3.00 s: the replay ends at 2.50 s"},
      {"no play to start from", recording_of(steps), stepped, from_play,
       "--from play: the export ends at 2.50 s, before play begins"},
      {"no play before the end asked for", recorded("high_score_name"), play_game, from_play_to,
       "--from play: the export ends at 10.00 s, before play begins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request = c.request;
    int told = 0;
    request.progress = [&](std::int64_t, std::int64_t) { ++told; };
    const Exported e = export_of(c.recording, c.play, request);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.error, c.error);
    EXPECT_TRUE(e.bytes.empty()) << e.bytes.size() << " bytes written";
    EXPECT_EQ(told, 0);
  }
}

// A wait for a key that nothing but a key ends (a line being typed), while
// the next recorded key belongs to a later wait that it never reaches: no
// recorded key can end it, and the replay rests there, as one whose keys
// have run out does, even with the cursor blinking all the while.
TEST(ReplayExport, AWaitThatNoRecordedKeyCanEndIsWhereTheReplayRests) {
  Recording r = recording_of({{1 * kSecond, {}}});
  r.keys.push_back({9, 0, 2 * kSecond, KeyBytes("y")});
  const Exported e = export_of(r, [](Console& con) {
    play_steps(con, {{1 * kSecond, {{3, 3, 7, 4}}}});
    con.read_line("NAME");
  });
  ASSERT_TRUE(e.ok) << e.error;
  EXPECT_EQ(e.result.end_ns, 1 * kSecond);
  const gif::File file = gif::read(e.bytes);
  int total = 0;
  for (const gif::Frame& f : file.frames) total += f.delay_cs;
  EXPECT_EQ(total, 100);

  // A game whose recording holds one key twice: the keys after it reach
  // the waits a step early, and the name of the high score is typed into
  // an earlier wait than the one its line waits in.
  std::ifstream in(std::filesystem::path(VX_REPLAY_DIR) / "high_score_name.vxr", std::ios::binary);
  std::string text, line, twice;
  for (int n = 1; std::getline(in, line); ++n) {
    text += line + "\n";
    if (n == 22) twice = line + "\n", text += twice;
  }
  ASSERT_EQ(twice.rfind("key ", 0), 0u) << twice;
  Recording doubled;
  std::string error;
  ASSERT_TRUE(parse_recording(text, doubled, error)) << error;
  std::string rested_on;
  const Exported game = export_of(doubled, [&](Console& con) {
    try {
      play_game(con);
    } catch (...) {
      for (int row = 1; row <= Screen::kRows; ++row) rested_on += con.screen().row_text(row) + "\n";
      throw;
    }
  });
  ASSERT_TRUE(game.ok) << game.error;
  EXPECT_NE(rested_on.find("ENTER NAME (8 LETTERS)"), std::string::npos) << rested_on;
  total = 0;
  for (const gif::Frame& f : gif::read(game.bytes).frames) total += f.delay_cs;
  EXPECT_EQ(total, exporter::centiseconds(game.result.end_ns));
}

// What a machine that draws the blinking, as the window does, is shown of a
// replay: every picture with its moment and the text of its screen, and the
// last screen's picture at the end.
struct Shown {
  std::vector<std::pair<std::int64_t, Picture>> pictures;
  std::vector<std::string> screens;
  Picture last;
  std::int64_t end_ns = 0;
};

std::string screen_text(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.row_text(row) + "\n";
  return text;
}

Shown shown_by_a_window(const Recording& recording, const exporter::Play& play = play_game) {
  TestMachine window(1);
  window.blinks = true;
  Shown out;
  window.on_present = [&](const View& view) {
    out.pictures.emplace_back(window.now(),
                              exporter::picture_of(render::render_frame(view.screen, view.cursor, view.phase),
                                                   kFrameWidth, kFrameHeight));
    out.screens.push_back(screen_text(view.screen));
  };
  SessionPlan plan;
  plan.replay = recording;
  Session session(window, std::move(plan));
  Console& con = session.console();
  play(con);
  out.end_ns = window.now();
  out.last = exporter::picture_of(
      render::render_frame(con.screen(), cursor_of(con.screen()), blink_phase_at(out.end_ns)), kFrameWidth,
      kFrameHeight);
  return out;
}

Picture canvas_of(const gif::File& file, std::size_t frame) {
  return {file.width, file.height, file.frames[frame].canvas};
}

// The frames of what the window showed from `from_ns` to `to_ns` (or to its
// end, if that comes first): the pictures it showed for at least two
// hundredths, each once (a picture that comes back at once after one left
// out is the same frame still), with the moment each came counted from
// `from_ns`, the one on view at `from_ns` first; and the picture on view at
// the end. Then the moment the part ends.
struct Lasting {
  std::vector<std::pair<std::int64_t, const Picture*>> frames;
  std::int64_t end_cs = 0;
};

Lasting lasting_pictures(const Shown& window, std::int64_t from_ns = 0, std::int64_t to_ns = INT64_MAX) {
  std::vector<std::pair<std::int64_t, const Picture*>> part;
  for (const auto& [at, picture] : window.pictures) {
    if (at > to_ns) break;
    if (at < from_ns)
      part.assign(1, {0, &picture});
    else
      part.emplace_back(exporter::centiseconds(at - from_ns), &picture);
  }
  const bool to_end = to_ns >= window.end_ns;
  Lasting out;
  out.end_cs = exporter::centiseconds((to_end ? window.end_ns : to_ns) - from_ns);
  for (std::size_t i = 0; i < part.size(); ++i) {
    const std::int64_t until = i + 1 < part.size() ? part[i + 1].first : out.end_cs;
    if (until - part[i].first < exporter::Timeline::kShortestFrameCs) continue;
    if (!out.frames.empty() && *out.frames.back().second == *part[i].second) continue;
    out.frames.push_back(part[i]);
  }
  const Picture* last = to_end ? &window.last : part.back().second;
  if (out.frames.empty() || *out.frames.back().second != *last) out.frames.emplace_back(out.end_cs, last);
  // The animation starts with the first of them.
  out.frames.front().first = 0;
  return out;
}

// The GIF holds those frames, each when and for as long as the window
// showed it, and only the rectangle in which each changed.
void expect_frames(const gif::File& file, const Lasting& lasting) {
  ASSERT_EQ(file.frames.size(), lasting.frames.size()) << "one frame for each picture that stayed on view";
  std::int64_t start = 0;
  for (std::size_t i = 0; i < file.frames.size(); ++i) {
    SCOPED_TRACE(i);
    const gif::Frame& f = file.frames[i];
    EXPECT_TRUE(f.has_control);
    EXPECT_EQ(f.disposal, 1) << "each frame stays under the next";
    EXPECT_FALSE(f.transparent);
    EXPECT_FALSE(f.local_palette);
    EXPECT_FALSE(f.interlaced);
    EXPECT_EQ(start, lasting.frames[i].first) << "the frame comes when the window showed it";
    EXPECT_TRUE(canvas_of(file, i) == *lasting.frames[i].second) << "the frame is not the window's picture";
    if (i + 1 < file.frames.size()) {
      EXPECT_GE(f.delay_cs, exporter::Timeline::kShortestFrameCs);
    }
    // Only the rectangle that changed: each of its edges holds a change.
    if (i == 0) {
      EXPECT_EQ((std::vector<int>{f.x, f.y, f.w, f.h}), (std::vector<int>{0, 0, kFrameWidth, kFrameHeight}));
    } else {
      const exporter::Rect changed = exporter::changed_rect(canvas_of(file, i - 1), canvas_of(file, i));
      EXPECT_EQ((std::vector<int>{f.x, f.y, f.w, f.h}), (std::vector<int>{changed.x, changed.y, changed.w, changed.h}));
    }
    start += f.delay_cs;
  }
  EXPECT_EQ(start, lasting.end_cs) << "the frames together last as long as the part";
}

TEST(ReplayExport, TheGifOfAGameIsWhatTheWindowShowsForAsLong) {
  const Recording recording = recorded("level_advance");
  ASSERT_TRUE(recording.ended);
  const Exported e = export_of(recording, play_game);
  ASSERT_TRUE(e.ok) << e.error;
  const gif::File file = gif::read(e.bytes);

  // One global palette of the sixteen text-mode colours; the picture is
  // the window's, 720x400; it plays once.
  EXPECT_EQ(file.version, "89a");
  EXPECT_EQ(file.width, kFrameWidth);
  EXPECT_EQ(file.height, kFrameHeight);
  EXPECT_EQ(file.palette, std::vector<std::uint32_t>(render::kPalette.begin(), render::kPalette.end()));
  EXPECT_FALSE(file.loops);
  ASSERT_GT(file.frames.size(), 100u);

  const Shown window = shown_by_a_window(recording);
  expect_frames(file, lasting_pictures(window));
  EXPECT_TRUE(canvas_of(file, file.frames.size() - 1) == window.last) << "the last frame is not the last screen";
  EXPECT_EQ(window.end_ns, exporter::recording_length_ns(recording));
  EXPECT_EQ(lasting_pictures(window).end_cs, exporter::centiseconds(exporter::recording_length_ns(recording)))
      << "the frames together last as long as the recording";
  EXPECT_EQ(e.result.end_ns, window.end_ns);
}

// A part of a replay: from a moment, or from where the first game's play
// begins (the well is on the screen, and was on none before), to a moment
// or to the end. Its frames are what the window showed meanwhile, the
// first the picture on view where it starts; the progress told goes from
// there to its end.
TEST(ReplayExport, AGifOfAPartIsWhatTheWindowShowsMeanwhile) {
  const std::int64_t ms = kSecond / 1000;
  const std::vector<Step> steps = {
      {1 * kSecond, {{5, 10, 16 + 14, 5}}}, {2 * kSecond, {{10, 1, 12, 3}}}, {2500 * ms, {{10, 1, -1, 3}}}};
  const Recording made_up = recording_of(steps);
  const exporter::Play stepped = [&](Console& con) { play_steps(con, steps); };
  const Recording game = recorded("level_advance");
  // What the window shows of each, watched once.
  const Shown made_up_shown = shown_by_a_window(made_up, stepped);
  const Shown game_shown = shown_by_a_window(game);
  const struct Case {
    const char* name;
    const Recording& recording;
    const Shown& window;
    exporter::Play play;
    bool from_play;
    std::optional<std::int64_t> from_ns, to_ns;
    std::int64_t start_ns, end_ns;  // where it starts and ends in the replay (-1: where play begins)
  } cases[] = {
      {"a blinking stretch in the middle", made_up, made_up_shown, stepped, false, 1500 * ms, 2200 * ms, 1500 * ms,
       2200 * ms},
      {"from a moment to the end", made_up, made_up_shown, stepped, false, 2100 * ms, {}, 2100 * ms, 2500 * ms},
      {"from the start to a moment", made_up, made_up_shown, stepped, false, {}, 1250 * ms, 0, 1250 * ms},
      {"to a moment past the end", made_up, made_up_shown, stepped, false, 1 * kSecond, 60 * kSecond, 1 * kSecond,
       2500 * ms},
      {"a game from where play begins", game, game_shown, play_game, true, {}, {}, -1,
       exporter::recording_length_ns(game)},
      {"a game from where play begins to a moment", game, game_shown, play_game, true, {}, 30 * kSecond, -1,
       30 * kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request;
    request.from_play = c.from_play;
    request.from_ns = c.from_ns;
    request.to_ns = c.to_ns;
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    request.progress = [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); };
    const Exported e = export_of(c.recording, c.play, request);
    ASSERT_TRUE(e.ok) << e.error;
    const Shown& window = c.window;
    EXPECT_EQ(e.result.end_ns, c.end_ns);
    if (c.start_ns >= 0) {
      EXPECT_EQ(e.result.start_ns, c.start_ns);
    } else {
      const std::string top_of_the_well = "\xC9" + std::string(20, '\xCD') + "\xBB";
      std::size_t i = 0;
      for (; i < window.pictures.size() && window.pictures[i].first < e.result.start_ns; ++i)
        EXPECT_EQ(window.screens[i].find(top_of_the_well), std::string::npos) << "the well before play began";
      ASSERT_LT(i, window.pictures.size());
      EXPECT_EQ(window.pictures[i].first, e.result.start_ns);
      EXPECT_NE(window.screens[i].find(top_of_the_well), std::string::npos) << window.screens[i];
      EXPECT_GT(e.result.start_ns, 10 * kSecond) << "past the title and the questions";
    }
    const gif::File file = gif::read(e.bytes);
    expect_frames(file, lasting_pictures(window, e.result.start_ns, c.to_ns.value_or(INT64_MAX)));
    // A PNG of the part is the screen it ends on.
    ExportRequest png = request;
    png.format = PictureFormat::kPng;
    const Exported still = export_of(c.recording, c.play, png);
    ASSERT_TRUE(still.ok) << still.error;
    EXPECT_EQ(still.result.end_ns, e.result.end_ns);
    EXPECT_TRUE(still.bytes ==
                exporter::encode_png(canvas_of(file, file.frames.size() - 1), testing::build_encoders().png))
        << "the PNG is not the last frame";
    const std::int64_t total = e.result.end_ns - e.result.start_ns;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(total, total));
    for (std::size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].second, total);
      EXPECT_LE(told[i].first, total);
      if (i > 0) {
        EXPECT_GE(told[i].first, told[i - 1].first) << "the progress goes back at " << i;
      }
    }
  }
}

TEST(ReplayExport, ALargerScaleDrawsEachPixelAsASquare) {
  const Recording recording = recorded("high_score_name");
  const Exported one = export_of(recording, play_game);
  const Exported two = export_of(recording, play_game, {.format = PictureFormat::kGif, .scale = 2});
  ASSERT_TRUE(one.ok && two.ok) << one.error << two.error;
  const gif::File small = gif::read(one.bytes);
  const gif::File large = gif::read(two.bytes);
  EXPECT_EQ(large.width, 2 * kFrameWidth);
  EXPECT_EQ(large.height, 2 * kFrameHeight);
  ASSERT_EQ(large.frames.size(), small.frames.size());
  for (std::size_t i = 0; i < small.frames.size(); ++i) {
    SCOPED_TRACE(i);
    const gif::Frame& s = small.frames[i];
    const gif::Frame& l = large.frames[i];
    EXPECT_EQ(l.delay_cs, s.delay_cs);
    EXPECT_EQ((std::vector<int>{l.x, l.y, l.w, l.h}), (std::vector<int>{2 * s.x, 2 * s.y, 2 * s.w, 2 * s.h}));
  }
  const std::vector<std::uint8_t>& a = small.frames.back().canvas;
  const std::vector<std::uint8_t>& b = large.frames.back().canvas;
  int differ = 0;
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x)
      differ += b[std::size_t(y) * std::size_t(large.width) + std::size_t(x)] !=
                a[std::size_t(y / 2) * std::size_t(small.width) + std::size_t(x / 2)];
  EXPECT_EQ(differ, 0);
}

// At 4:3 the GIF is 720x540 times the scale, its frames the same, each
// rectangle the blocks of the square one's pixels, and every pixel of every
// picture the one pixel of the square picture that the shared rule maps it
// to: rows of whole pixels, nothing blended.
TEST(ReplayExport, AtFourByThreeEachPixelIsASolidBlockOfNearestRows) {
  const Recording recording = recorded("high_score_name");
  const Exported square = export_of(recording, play_game);
  ASSERT_TRUE(square.ok) << square.error;
  const gif::File small = gif::read(square.bytes);
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const Exported e =
        export_of(recording, play_game, {.format = PictureFormat::kGif, .scale = scale, .shape = PictureShape::kFourByThree});
    ASSERT_TRUE(e.ok) << e.error;
    const gif::File shaped = gif::read(e.bytes);
    ASSERT_EQ((std::vector<int>{shaped.width, shaped.height}), (std::vector<int>{720 * scale, 540 * scale}));
    ASSERT_EQ(shaped.frames.size(), small.frames.size());
    const auto across = [&](int x) { return shown_edge(x, kFrameWidth, shaped.width); };
    const auto down = [&](int y) { return shown_edge(y, kFrameHeight, shaped.height); };
    for (std::size_t i = 0; i < small.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const gif::Frame& s = small.frames[i];
      const gif::Frame& l = shaped.frames[i];
      EXPECT_EQ(l.delay_cs, s.delay_cs);
      EXPECT_EQ((std::vector<int>{l.x, l.y, l.x + l.w, l.y + l.h}),
                (std::vector<int>{across(s.x), down(s.y), across(s.x + s.w), down(s.y + s.h)}));
    }
    // Every picture along the way, not only the last.
    for (std::size_t i = 0; i < small.frames.size(); i += 7) {
      const std::vector<std::uint8_t>& a = small.frames[i].canvas;
      const std::vector<std::uint8_t>& b = shaped.frames[i].canvas;
      int differ = 0;
      for (int y = 0; y < shaped.height; ++y) {
        const int sy = source_pixel(y, kFrameHeight, shaped.height);
        for (int x = 0; x < shaped.width; ++x)
          differ += b[std::size_t(y) * std::size_t(shaped.width) + std::size_t(x)] !=
                    a[std::size_t(sy) * std::size_t(small.width) + std::size_t(x / scale)];
      }
      EXPECT_EQ(differ, 0) << "picture " << i;
    }
  }
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(bytes[at])) << 24 |
         std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         std::uint32_t(static_cast<unsigned char>(bytes[at + 3]));
}

TEST(ReplayExport, APngOfTheLastScreenInTheSixteenColours) {
  const struct {
    int scale;
    PictureShape shape;
    int width, height;
  } sizes[] = {
      {1, PictureShape::kSquarePixels, kFrameWidth, kFrameHeight},
      {3, PictureShape::kSquarePixels, 3 * kFrameWidth, 3 * kFrameHeight},
      {2, PictureShape::kFourByThree, 1440, 1080},
  };
  for (const auto& [scale, shape, width, height] : sizes) {
    SCOPED_TRACE(std::to_string(scale) + " " + picture_shape_name(shape));
    const Exported e =
        export_of(recorded("junk_rows"), play_game, {.format = PictureFormat::kPng, .scale = scale, .shape = shape});
    ASSERT_TRUE(e.ok) << e.error;
    const std::string& png = e.bytes;
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The chunks in order: IHDR first; PLTE holds the palette.
    std::vector<std::string> kinds;
    std::string palette;
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::uint32_t length = big_endian(png, at);
      const std::string kind = png.substr(at + 4, 4);
      kinds.push_back(kind);
      if (kind == "IHDR") {
        EXPECT_EQ(big_endian(png, at + 8), std::uint32_t(width));
        EXPECT_EQ(big_endian(png, at + 12), std::uint32_t(height));
        EXPECT_EQ(png[at + 16], 4) << "four bits a pixel";
        EXPECT_EQ(png[at + 17], 3) << "colours from a palette";
      }
      if (kind == "PLTE") palette = png.substr(at + 8, length);
      at += 12 + length;
    }
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "IHDR");
    EXPECT_EQ(kinds.back(), "IEND");
    std::string want;
    for (const std::uint32_t rgb : render::kPalette) {
      want += static_cast<char>(rgb >> 16);
      want += static_cast<char>(rgb >> 8);
      want += static_cast<char>(rgb);
    }
    EXPECT_EQ(palette, want);
  }
}

TEST(ReplayExport, BytesThatCannotBeWrittenFailTheExport) {
  for (const PictureFormat format : {PictureFormat::kGif, PictureFormat::kPng}) {
    std::string error;
    const bool ok = export_session(recorded("high_score_name"), {.format = format}, play_game,
                                   [](std::string_view) { return false; }, error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vx
