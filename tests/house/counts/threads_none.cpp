// Hand-counted for the house counts: this file starts no thread; it asks
// how many there may be, yields, or hands work to Platform's threads.
unsigned Cores() { return std::thread::hardware_concurrency(); }
void Wait() { std::this_thread::yield(); }
bool OnMain() { return QThread::currentThread() == qApp->thread(); }
void Later() { RunAside([] {}); }
