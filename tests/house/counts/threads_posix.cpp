// Hand-counted for the house counts: this file starts a thread.
void Start(pthread_t *t) { pthread_create(t, nullptr, Run, nullptr); }
