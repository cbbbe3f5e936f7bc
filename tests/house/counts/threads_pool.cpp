// Hand-counted for the house counts: this file starts threads.
class Pool {
    std::vector<std::thread> m_threads;
};
