#include "browse_fixture.h"
class T : public QObject { Q_OBJECT };
QTEST_MAIN(T)
#include "test_album_pages.moc"
