// Marks the demo builder's class as written, for the generator's test.
