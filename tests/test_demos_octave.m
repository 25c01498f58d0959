% Every module's %!demo blocks, as `demo name` runs them: each block runs in
% a workspace of its own and must draw or print without an error. Figures
% are drawn off screen by gnuplot, then closed.
1;

function runDemo(code__)
  eval(code__);
end

graphics_toolkit('gnuplot');
set(0, 'defaultfigurevisible', 'off');
modules = mexkit.moduleList();
for k = 1:numel(modules)
  name = modules{k};
  [code, idx] = test(name, 'grabdemo');
  assert(numel(idx) >= 2, '%s: the help file has no %%!demo block', name);
  for d = 1:numel(idx) - 1
    block = code(idx(d):idx(d + 1) - 1);
    try
      evalc('runDemo(block)');
    catch err
      error('mexkit:test', '%s: demo %d fails: %s\n%s', name, d, err.message, block);
    end
    close all;
  end
  printf('%-18s %d demo block(s) run\n', name, numel(idx) - 1);
end
disp('demo tests passed');
