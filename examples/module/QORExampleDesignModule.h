#ifndef QORExampleDesignModule_h
#define QORExampleDesignModule_h

// The C entry points of the example design-command module, as a host finds them with dlsym once it has loaded
// the module (QORModuleLoader::Load("QORExampleDesignModule")). Everything else of the module stays inside it.
//
// The command places a rotator (axis Z through the model origin, origin point (30, 0, 0)) on the angle parameter
// and a translator (from the model origin along +Y) on the length parameter, both under the command itself,
// which counts the manipulator notifications it receives.

class QORCommand;
class QORKnowledgeParm;
class QOR3DManipulator;

extern "C"
{
  typedef int (*QORExampleDesignMarkerFn)();
  // How many of the plug-in's notification prototypes exist (all seven once the plug-in is loaded).
  typedef int (*QORExampleDesignPrototypeCountFn)();
  // Starts the command: the manipulators on the two parameters. The caller ends it with End.
  typedef QORCommand* (*QORExampleDesignStartFn)(QORKnowledgeParm* angle, QORKnowledgeParm* length);
  // The 3D manipulator of a handle: 0 the rotator's angle handle, 1 the translator's length handle.
  typedef QOR3DManipulator* (*QORExampleDesignHandleFn)(QORCommand* command, int which);
  // The manipulator notifications the command received so far.
  typedef int (*QORExampleDesignReceivedFn)(QORCommand* command);
  // Ends the manipulators and the command (delayed destructions; the host's next idle point deletes them).
  typedef void (*QORExampleDesignEndFn)(QORCommand* command);
}

#endif
