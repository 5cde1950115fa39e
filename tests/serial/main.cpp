#include <QCoreApplication>

int runAsyncSerialTests(int argc, char **argv);
int runQAsyncSerialTests(int argc, char **argv);

// The port and its line adaptor, one test object each, in one program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = runAsyncSerialTests(argc, argv);
    failed += runQAsyncSerialTests(argc, argv);
    return failed;
}
