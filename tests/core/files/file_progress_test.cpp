/*
 * Checks progress reporting at three levels: the FileProgress value, a ProgressBody read by hand,
 * and a ProgressRequest sent to a server on the loopback address. The body and request tests
 * collect the callback's counts in local vectors and compare them afterwards. The last test sets
 * up the loopback cloud first and resets CloudStart on its last line.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/config/app_http.h"
#include "core/files/file_progress.h"
#include "core/cloud/cloud_start.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"
#include "support/loopback_cloud.h"

TEST(FileProgressTest, FractionsAndEquality) {
  // A total of 0 gives no fraction, and sending more than the total is held at 1.0, so 150 of 100
  // is not 1.5.
  EXPECT_FALSE(FileProgress::sent(5, 0).fraction.has_value());
  EXPECT_EQ(FileProgress::sent(150, 100).fraction, 1.0);
  // Values within the same whole percent are equal (42.1 and 42.8), and their hashes must then
  // agree, or a hash container would keep both.
  EXPECT_EQ((FileProgress{FileStage::uploading, 0.421}), (FileProgress{FileStage::uploading, 0.428}));
  EXPECT_EQ(qHash(FileProgress{FileStage::uploading, 0.421}), qHash(FileProgress{FileStage::uploading, 0.428}));
  EXPECT_NE((FileProgress{FileStage::uploading, 0.42}), (FileProgress{FileStage::uploading, 0.43}));
  // An unknown fraction is not the same as 0.0.
  EXPECT_NE(FileProgress::reading(), (FileProgress{FileStage::reading, 0.0}));
  // 99.5 is cut to 99, not rounded up; only the done stage turns the same fraction into 100.
  EXPECT_EQ((FileProgress{FileStage::uploading, 0.995}).percent(), 99);
  EXPECT_EQ((FileProgress{FileStage::done, 0.995}).percent(), 100);
  EXPECT_EQ(FileProgress::failed().percent(), 0);
  EXPECT_EQ((FileProgress{FileStage::uploading, 0.5}).toString(), QStringLiteral("FileProgress(uploading, 0.5)"));
  EXPECT_EQ(FileProgress::reading().toString(), QStringLiteral("FileProgress(reading, null)"));
}

TEST(FileProgressTest, BodyGoesOutInPiecesAndReports) {
  std::vector<std::pair<qint64, qint64>> calls;
  ProgressBody body(QByteArray(150000, 'x'), [&](qint64 s, qint64 t) { calls.emplace_back(s, t); });
  QByteArray got;
  // Larger than the whole body, so the limit on each read comes from ProgressBody itself.
  char buf[200000];
  while (!body.atEnd()) {
    const qint64 n = body.read(buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_LE(n, ProgressBody::kPiece);
    got.append(buf, n);
  }
  EXPECT_EQ(got.size(), 150000);
  // One report before any read, then one per read: 65536 + 65536 + the last 18928 = 150000.
  EXPECT_EQ(calls,
            (std::vector<std::pair<qint64, qint64>>{{0, 150000}, {65536, 150000}, {131072, 150000}, {150000, 150000}}));
  std::vector<std::pair<qint64, qint64>> none;
  ProgressBody empty(QByteArray(), [&](qint64 s, qint64 t) { none.emplace_back(s, t); });
  EXPECT_EQ(none, (std::vector<std::pair<qint64, qint64>>{{0, 0}}));
  std::vector<std::pair<qint64, qint64>> stopped;
  ProgressBody cut(QByteArray(100000, 'y'), [&](qint64 s, qint64 t) { stopped.emplace_back(s, t); });
  cut.read(buf, 100);
  cut.cancel();
  EXPECT_EQ(cut.read(buf, 100), -1);
  // The report at construction and the one for the first read; the refused read adds none.
  EXPECT_EQ(stopped.size(), 2u);
}

TEST(FileProgressTest, RequestPostsItsBodyToALocalServer) {
  DataLayerEnv env;
  useLoopbackCloud();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QByteArray received;
  QTcpSocket* peer = nullptr;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    peer = server.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::readyRead, [&] {
      received += peer->readAll();
      // TCP may split the request anywhere, so the answer waits for the blank line (4 bytes) and
      // all 200000 body bytes.
      const int head = received.indexOf("\r\n\r\n");
      if (head >= 0 && received.size() - head - 4 >= 200000)
        peer->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
  });
  std::vector<qint64> sent;
  ProgressRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(server.serverPort())),
                          [&](qint64 s, qint64) { sent.push_back(s); });
  request.setHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
  request.setBody(QByteArray(200000, 'z'));
  EXPECT_EQ(request.method(), QStringLiteral("POST"));
  // Sent through the app's one HTTP path (AppHttp), with its time-out and answer cap.
  const AppHttpAnswer answer = loop::run(request.send(std::chrono::seconds(20), 1024, env.clock), 20);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, QByteArray("ok"));
  EXPECT_TRUE(received.startsWith("POST /upload"));
  EXPECT_TRUE(received.contains("Content-Length: 200000"));
  EXPECT_TRUE(received.contains("Content-Type: application/octet-stream"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), 0);
  EXPECT_EQ(sent.back(), 200000);
  CloudStart::resetForTesting();
}
