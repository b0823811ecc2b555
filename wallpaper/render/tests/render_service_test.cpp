// What a run and the live page's engine say to each other, and the asking side against stand-ins
// for the engine: each answer it may give, and each way it may fail to.
#include "testing/temp_folder.h"
#include "wallpaper/render/render_service.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace dayvane::wallpaper::render {
namespace {

using namespace std::chrono_literals;

const RenderRequest Asked{
    "/home/ann/.local/share/dayvane/month.html",
    {{QSize(1920, 1080), 1}, {QSize(1280, 800), 2}},
    QDate(2027, 3, 15),
    {.Cover = false, .ShowToday = true, .ReadableText = false, .MarkedDays = {3, 15, 31}}};

TEST(RenderRequest, IsReadAsWritten) {
    const QByteArray framed = EncodeRequest(Asked);
    // The length stands low byte first: bytes 0x2c and 0x01 give 44 + 256 = 300. The casts matter
    // where char is signed, since a byte from 0x80 up would otherwise turn negative and spoil the
    // sum. Only two of the four length bytes are read, which is enough for a request under 65536
    // bytes.
    const auto length =
        static_cast<unsigned char>(framed[0]) | static_cast<unsigned char>(framed[1]) << 8;
    ASSERT_EQ(framed.size(), 4 + length);
    EXPECT_EQ(DecodeRequest(framed.mid(4)), Asked);
}

// One way to spoil a good request. Spoil changes a single field of a copy of Asked, so a refusal
// can only come from that field.
struct Refused {
    const char* Name;
    std::function<void(RenderRequest&)> Spoil;
};

class RefusedRequest : public testing::TestWithParam<Refused> {};

// Nothing a run of this program would ask is drawn: the page must be a file named in full, and
// each canvas one the engine may be asked to draw.
TEST_P(RefusedRequest, IsNotDrawn) {
    RenderRequest request = Asked;
    GetParam().Spoil(request);
    // The spoiled request is still encoded without complaint; the refusal is expected from
    // DecodeRequest, the side that would draw. It takes the text without its four length bytes,
    // hence mid(4).
    EXPECT_EQ(DecodeRequest(EncodeRequest(request).mid(4)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    RenderRequest, RefusedRequest,
    testing::Values(
        Refused{"RelativePage", [](RenderRequest& r) { r.Page = "month.html"; }},
        Refused{"NoCanvas", [](RenderRequest& r) { r.Canvases.clear(); }},
        Refused{"MoreCanvasesThanScreens",
                [](RenderRequest& r) {
                    // One canvas more than screens::MaxScreens, each small enough that its size
                    // cannot be the reason for the refusal.
                    r.Canvases.assign(17, {QSize(8, 8), 1});
                }},
        Refused{"HugeCanvas", [](RenderRequest& r) { r.Canvases[0].Size = QSize(30000, 30000); }},
        Refused{"NoScale", [](RenderRequest& r) { r.Canvases[1].Scale = 0; }},
        Refused{"NoDay", [](RenderRequest& r) { r.Today = QDate(); }},
        Refused{"MarkBeyondAMonth", [](RenderRequest& r) { r.Finishing.MarkedDays = {32}; }},
        Refused{"MoreMarksThanDays",
                [](RenderRequest& r) { r.Finishing.MarkedDays = QList<int>(32, 1); }}),
    [](const auto& tested) { return std::string(tested.param.Name); });

// Three ways to fail, each a step nearer to a request: no JSON at all, JSON that is an array, and
// an object with a page, canvases and a day but nothing about the finishing.
TEST(RenderRequest, ThatIsNotOneIsNotRead) {
    EXPECT_EQ(DecodeRequest("not json"), std::nullopt);
    EXPECT_EQ(DecodeRequest("[1, 2]"), std::nullopt);
    EXPECT_EQ(DecodeRequest(R"({"page": "/p.html", "canvases": [[1920, 1080]],)"
                            R"( "today": "2027-03-15"})"),
              std::nullopt);
}

// A stand-in for the live page's engine: listens at a socket of the test's folder, takes one
// request, and answers as `answer` does with the socket and the request it read.
class StandInEngine {
public:
    using Answer = std::function<void(int socket, const QByteArray& request)>;

    // The socket listens before the constructor returns, so a test may connect at once: the kernel
    // holds the connection until the thread accepts it.
    StandInEngine(const std::filesystem::path& path, Answer answer) : Path(path) {
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and at most all but its last byte is filled, so the path stays
        // terminated.
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(Fd, 1) != 0)
            throw std::runtime_error("the stand-in cannot listen");
        // Started last, once Fd is listening. A constructor that throws earlier leaves no running
        // thread behind, which would end the process when Thread is destroyed.
        Thread = std::thread([this, answer = std::move(answer)] {
            // Fails when the destructor shuts the socket down, which is how the thread ends in a
            // test where nobody connected.
            const int client = accept(Fd, nullptr, nullptr);
            if (client < 0)
                return;
            QByteArray request(4096, '\0');
            const ssize_t read = recv(client, request.data(), 4096, 0);
            // A failed read gives -1, which becomes an empty request rather than a negative size.
            request.resize(std::max<qsizetype>(0, read));
            answer(client, request.mid(4));
            // Closing is part of the answer: an Answer that sends nothing, or only a part, reaches
            // the asking side as an engine that went away.
            close(client);
        });
    }
    // The shutdown must come before the join, because it wakes a thread still waiting in accept;
    // closing the descriptor alone need not. The join then waits for an Answer still at work, so
    // whatever a test's lambda refers to must be declared before the engine.
    ~StandInEngine() {
        shutdown(Fd, SHUT_RDWR);
        close(Fd);
        Thread.join();
    }
    // The thread holds `this` and the destructor closes Fd, so there must be just one object, at
    // one address.
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;

    std::filesystem::path Path;

private:
    int Fd = -1;
    std::thread Thread;
};

// One send may take only part of a large image, hence the loop. MSG_NOSIGNAL turns a peer that has
// gone into an error instead of a SIGPIPE that would end the whole test program; the rest is then
// dropped silently.
void Send(int socket, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t now = send(socket, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (now <= 0)
            return;
        sent += now;
    }
}

// The size is in device pixels; the scale is only noted on the image and changes no pixel.
QImage Filled(QSize size, QRgb colour, double scale) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    image.setDevicePixelRatio(scale);
    return image;
}

class LiveEngine : public testing::Test {
protected:
    std::filesystem::path Socket() const { return Folder.Path() / "dayvane-live"; }
    test::TempFolder Folder;
};

TEST_F(LiveEngine, DrawsWhatItIsAskedAndSaysWhatThePageLeftOut) {
    RenderRequest heard;
    const StandInEngine engine(Socket(), [&](int socket, const QByteArray& request) {
        // A request that cannot be read becomes an empty one and fails the comparison with Asked
        // below. An exception here would leave the thread's function and end the program.
        heard = DecodeRequest(request).value_or(RenderRequest{});
        Rendering drawn;
        drawn.Images = {Filled({1920, 1080}, qRgb(10, 20, 30), 1),
                        Filled({2560, 1600}, qRgb(40, 50, 60), 2)};
        drawn.NotForThisMonth = true;
        drawn.LeftOut = {"/dev/zero"};
        drawn.MessageLeftOut = 3;
        Send(socket, EncodeAnswer(drawn));
    });
    // `heard` is written before the answer is sent, so it can be compared once this has returned a
    // drawing.
    const std::optional<Rendering> drawn = RenderThroughLive(Socket(), Asked, 10s);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(heard, Asked);
    ASSERT_EQ(drawn->Images.size(), 2u);
    EXPECT_EQ(drawn->Images[0], Filled({1920, 1080}, qRgb(10, 20, 30), 1));
    EXPECT_EQ(drawn->Images[1].size(), QSize(2560, 1600));
    EXPECT_EQ(drawn->Images[1].devicePixelRatio(), 2);
    // The last pixel of the last image: a transfer cut short or shifted would show here.
    EXPECT_EQ(drawn->Images[1].pixel(2559, 1599), qRgb(40, 50, 60));
    EXPECT_TRUE(drawn->NotForThisMonth);
    EXPECT_EQ(drawn->LeftOut, QStringList{"/dev/zero"});
    EXPECT_EQ(drawn->MessageLeftOut, 3);
}

// A refusal is raised with the engine's own words, unlike a broken answer, which gives nullopt and
// leaves the drawing to the run.
TEST_F(LiveEngine, ThatRefusesSaysWhy) {
    const StandInEngine engine(Socket(), [](int socket, const QByteArray&) {
        Send(socket, EncodeRefusal("The page /p.html closed itself"));
    });
    try {
        RenderThroughLive(Socket(), Asked, 10s);
        FAIL() << "nothing raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The page /p.html closed itself");
    }
}

TEST_F(LiveEngine, ThatHangsIsSaidOnceItsTimeIsUp) {
    const StandInEngine engine(Socket(),
                               [](int, const QByteArray&) { std::this_thread::sleep_for(1500ms); });
    try {
        RenderThroughLive(Socket(), Asked, 300ms);
        FAIL() << "nothing raised";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("was not rendered by the live page's engine"),
                  std::string::npos)
            << error.what();
    }
}

struct Broken {
    const char* Name;
    StandInEngine::Answer Answer;
};

// Takes its parameter through WithParamInterface because LiveEngine is already a testing::Test;
// TestWithParam would bring in that base a second time.
class BrokenAnswer : public LiveEngine, public testing::WithParamInterface<Broken> {};

// An engine that goes before it has answered (it crashed), or answers what is not a drawing of
// what was asked: the run draws the page itself.
TEST_P(BrokenAnswer, LeavesTheDrawingToTheRun) {
    const StandInEngine engine(Socket(), GetParam().Answer);
    EXPECT_EQ(RenderThroughLive(Socket(), Asked, 10s), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    LiveEngine, BrokenAnswer,
    testing::Values(Broken{"GoneAtOnce", [](int, const QByteArray&) {}},
                    Broken{
                        "GoneAfterTheHeader",
                        [](int socket, const QByteArray&) {
                            Rendering drawn;
                            drawn.Images = {Filled({1920, 1080}, 0, 1), Filled({2560, 1600}, 0, 2)};
                            // The answer itself is good, but the connection closes after its first
                            // 200 bytes.
                            Send(socket, EncodeAnswer(drawn).left(200));
                        }},
                    Broken{"OneImageOfTwo",
                           [](int socket, const QByteArray&) {
                               Rendering drawn;
                               // Asked has two canvases, so one image, though whole and of the
                               // right size, does not answer it.
                               drawn.Images = {Filled({1920, 1080}, 0, 1)};
                               Send(socket, EncodeAnswer(drawn));
                           }},
                    Broken{"ImageOfAnotherKind",
                           [](int socket, const QByteArray&) {
                               Rendering drawn;
                               // Number and sizes are right; only the pixel format differs from
                               // the 32-bit one of the answer that is accepted above.
                               drawn.Images = {QImage(1920, 1080, QImage::Format_Grayscale8),
                                               QImage(2560, 1600, QImage::Format_Grayscale8)};
                               Send(socket, EncodeAnswer(drawn));
                           }},
                    Broken{"LongerThanAnyAnswer",
                           [](int socket, const QByteArray&) {
                               // Low byte first, these four bytes are 2147483647, and nothing
                               // follows them.
                               Send(socket, QByteArray("\xff\xff\xff\x7f"));
                           }}),
    [](const auto& tested) { return std::string(tested.param.Name); });

// Nothing at the path, then a plain file there, then no path at all. The order counts, since the
// file written for the second call stays in place.
TEST_F(LiveEngine, ThatIsNotThereLeavesTheDrawingToTheRun) {
    EXPECT_EQ(RenderThroughLive(Socket(), Asked, 1s), std::nullopt);
    test::WriteBytes(Socket(), "not a socket");
    EXPECT_EQ(RenderThroughLive(Socket(), Asked, 1s), std::nullopt);
    EXPECT_EQ(RenderThroughLive({}, Asked, 1s), std::nullopt);
}

TEST(LiveSocketPath, IsInTheUsersRuntimeFolderOnly) {
    // Builds an environment that knows one variable. The inner lambda keeps its own copy of the
    // value, because it is called after `with` has returned.
    const auto with = [](std::optional<std::string> runtime) {
        return platform::Environment{[runtime](const std::string& name) {
                                         return name == "XDG_RUNTIME_DIR" ? runtime : std::nullopt;
                                     },
                                     {},
                                     {},
                                     {}};
    };
    EXPECT_EQ(LiveSocketPath(with("/run/user/1000")), "/run/user/1000/dayvane-live");
    EXPECT_EQ(LiveSocketPath(with(std::nullopt)), "");
    // A relative folder counts as none: the path would otherwise depend on the folder the program
    // was started in.
    EXPECT_EQ(LiveSocketPath(with("run/user")), "");
}

} // namespace
} // namespace dayvane::wallpaper::render
