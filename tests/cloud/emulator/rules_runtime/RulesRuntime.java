// Stand-in for the storage emulator's rules runtime, which cannot be downloaded
// here: it runs rules_runtime.py beside this jar with python3, on the same pipes.
import java.io.File;

public class RulesRuntime {
  public static void main(String[] args) throws Exception {
    File jar = new File(RulesRuntime.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    File script = new File(jar.getParentFile(), "rules_runtime.py");
    Process p = new ProcessBuilder("python3", script.getPath()).inheritIO().start();
    System.exit(p.waitFor());
  }
}
