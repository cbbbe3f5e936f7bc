// The desktop application: started when the program gets no argument.
#ifndef ZEL_APP_UI_APPLICATION_H
#define ZEL_APP_UI_APPLICATION_H

// Runs the Qt application until its main window closes; the exit code.
int RunApplication(int argc, char **argv);

#endif
